#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWindow;

// Where the console's frameless main window stands when maximised and when restored. The console places it
// itself: without a window manager nothing else would, and a window manager restores the size the window had
// before, which for the expert console is the simple console's, too small for its pages.
class WindowPlacement : public QObject {
    Q_OBJECT
  public:
    explicit WindowPlacement(QObject* parent = nullptr);

    // The restored window: the size it had before it was maximised, grown to `least`, no larger than the
    // available area, in the middle of that area.
    static QRect Restored(const QRect& available, const QSize& before, const QSize& least);

    // The window fills its screen's available area and asks a window manager, if one runs, to hold it
    // maximised.
    Q_INVOKABLE void maximise(QWindow* window);
    // The window leaves the maximised state and takes its Restored() place.
    Q_INVOKABLE void restore(QWindow* window, int leastWidth, int leastHeight);

  private:
    // The window's size before the last maximise().
    QSize before_;
};
