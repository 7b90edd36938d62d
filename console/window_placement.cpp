#include "window_placement.h"

#include <QScreen>
#include <QWindow>

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {}

QRect WindowPlacement::Centred(const QRect& available, const QSize& size) {
    const QSize bound = size.boundedTo(available.size());
    return {available.x() + (available.width() - bound.width()) / 2,
            available.y() + (available.height() - bound.height()) / 2, bound.width(), bound.height()};
}

QRect WindowPlacement::Restored(const QRect& available, const QSize& before, const QSize& least) {
    return Centred(available, before.expandedTo(least));
}

QSize WindowPlacement::Least(const QRect& available, const QSize& least) {
    return least.boundedTo(available.size());
}

void WindowPlacement::maximise(QWindow* window) {
    if (!window) return;
    if (!(window->windowStates() & Qt::WindowMaximized)) before_ = window->size();
    window->setGeometry(window->screen()->availableGeometry());
    window->showMaximized();
}

void WindowPlacement::restore(QWindow* window, int leastWidth, int leastHeight) {
    if (!window) return;
    const QSize before = before_.isValid() ? before_ : window->size();
    window->showNormal();
    window->setGeometry(
        Restored(window->screen()->availableGeometry(), before, QSize(leastWidth, leastHeight)));
}

void WindowPlacement::place(QWindow* window, int width, int height) {
    if (!window) return;
    window->showNormal();
    window->setGeometry(Centred(window->screen()->availableGeometry(), QSize(width, height)));
}

void WindowPlacement::holdAtLeast(QWindow* window, int leastWidth, int leastHeight) {
    if (!window) return;
    window->setMinimumSize(Least(window->screen()->availableGeometry(), QSize(leastWidth, leastHeight)));
}
