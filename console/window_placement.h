#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWindow;

// Where the console's frameless main window stands and how small it may become. The console places it
// itself: without a window manager nothing else would, and a window manager restores the size the window had
// before, which for the expert console is the simple console's, too small for its pages.
class WindowPlacement : public QObject {
    Q_OBJECT
  public:
    explicit WindowPlacement(QObject* parent = nullptr);

    // A window of `size`, no larger than the available area, in the middle of that area.
    static QRect Centred(const QRect& available, const QSize& size);
    // The restored window: the size it had before it was maximised, grown to `least`, Centred().
    static QRect Restored(const QRect& available, const QSize& before, const QSize& least);
    // The least size a window may be given: `least`, no larger than the available area.
    static QSize Least(const QRect& available, const QSize& least);
    // The size that a restore goes back to once a window of size `current` is maximised: that size, unless
    // the window fills the available area already (a window manager brought it back from a minimise out of
    // its maximised state), which keeps the size `recorded` before.
    static QSize SizeToRestore(const QSize& recorded, const QSize& current, const QRect& available);

    // The window fills its screen's available area and asks a window manager, if one runs, to hold it
    // maximised.
    Q_INVOKABLE void maximise(QWindow* window);
    // The window is minimised and keeps its maximised state, to come back as it stood.
    Q_INVOKABLE void minimise(QWindow* window);
    // The window leaves the maximised state and takes its Restored() place.
    Q_INVOKABLE void restore(QWindow* window, int leastWidth, int leastHeight);
    // The window leaves the maximised state and stands Centred() at that size, as a screen of that size is
    // shown.
    Q_INVOKABLE void place(QWindow* window, int width, int height);
    // A window manager may shrink the window no further than its Least() size.
    Q_INVOKABLE void holdAtLeast(QWindow* window, int leastWidth, int leastHeight);

  private:
    // The SizeToRestore() of the last maximise().
    QSize before_;
};
