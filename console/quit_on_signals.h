#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the application's event loops when the session ends the console with SIGTERM, SIGHUP or SIGINT,
// so that it stops its threads and exits as when its window is closed. A GUI thread that does not come
// back to its event loop (stuck in a window system's exchange, or waiting on a peer) must not keep the
// console from ending: the process then ends with status 0 once `graceSeconds` have passed since the
// first signal. One per process, on the GUI thread.
class QuitOnSignals : public QObject {
    Q_OBJECT
  public:
    static constexpr unsigned kGraceSeconds = 10;

    explicit QuitOnSignals(unsigned graceSeconds = kGraceSeconds, QObject* parent = nullptr);
    ~QuitOnSignals() override;

  private slots:
    void onSignal();

  private:
    QSocketNotifier* notifier_ = nullptr;
};
