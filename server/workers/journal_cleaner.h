#pragma once

#include <QObject>

// The worker that trims the audit and traffic journals, on a thread of its own. Run() starts when its thread
// does.
class JournalCleaner : public QObject {
    Q_OBJECT
  public slots:
    void Run();
};
