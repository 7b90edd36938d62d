#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the application's event loops when the session ends the console with SIGTERM, SIGHUP or SIGINT,
// so that it stops its threads and exits as when its window is closed. One per process, on the GUI thread.
class QuitOnSignals : public QObject {
    Q_OBJECT
  public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

  private slots:
    void onSignal();

  private:
    QSocketNotifier* notifier_ = nullptr;
};
