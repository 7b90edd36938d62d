/*
 * Computes and applies geometry for a window on the available area of its screen. The static
 * helpers are pure size and rectangle arithmetic. The invokable methods apply them to a QWindow
 * and share before_, so that restore() returns to the size recorded by the last maximise(). Every
 * invokable method does nothing for a null window.
 */
#include "window_placement.h"

#include <QScreen>
#include <QWindow>

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {}

QRect WindowPlacement::Centred(const QRect& available, const QSize& size) {
    // The size is clamped first so the offsets are never negative. For example, 1200x900 in a
    // 1000x800 area at (0,0) gives 1000x800 at (0,0), while 800x600 gives (100,100).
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

QSize WindowPlacement::SizeToRestore(const QSize& recorded, const QSize& current, const QRect& available) {
    // A window filling the area counts as already maximised. For example, in a 1920x1040 area, a
    // current size of 1920x1040 returns recorded, while 1280x720 returns itself.
    return current.width() >= available.width() && current.height() >= available.height() ? recorded
                                                                                          : current;
}

void WindowPlacement::maximise(QWindow* window) {
    if (!window) return;
    const QRect available = window->screen()->availableGeometry();
    // Only a window that is not yet maximised records its size, so a second maximise keeps the
    // size from before the first.
    if (!(window->windowStates() & Qt::WindowMaximized))
        before_ = SizeToRestore(before_, window->size(), available);
    window->setGeometry(available);
    window->showMaximized();
}

void WindowPlacement::minimise(QWindow* window) {
    if (!window) return;
    // QWindow::showMinimized() would drop the maximised state, and the window would come back filling the
    // screen unmaximised.
    window->setWindowStates(window->windowStates() | Qt::WindowMinimized);
}

void WindowPlacement::restore(QWindow* window, int leastWidth, int leastHeight) {
    if (!window) return;
    const QRect available = window->screen()->availableGeometry();
    // Maximised by a window manager, not by maximise(): the size it has, unless it fills the area.
    const QSize before = before_.isValid() ? before_ : SizeToRestore(before_, window->size(), available);
    window->showNormal();
    window->setGeometry(Restored(available, before, QSize(leastWidth, leastHeight)));
}

void WindowPlacement::place(QWindow* window, int width, int height) {
    if (!window) return;
    window->showNormal();
    window->setGeometry(Centred(window->screen()->availableGeometry(), QSize(width, height)));
}

void WindowPlacement::holdAtLeast(QWindow* window, int leastWidth, int leastHeight) {
    if (!window) return;
    // The least size is clamped so that the minimum never exceeds a small screen's available area.
    window->setMinimumSize(Least(window->screen()->availableGeometry(), QSize(leastWidth, leastHeight)));
}
