#include "window_placement.h"

#include <QScreen>
#include <QWindow>

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {}

QRect WindowPlacement::Restored(const QRect& available, const QSize& before, const QSize& least) {
    const QSize size = before.expandedTo(least).boundedTo(available.size());
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + (available.height() - size.height()) / 2, size.width(), size.height()};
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
