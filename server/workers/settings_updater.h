#pragma once

#include <QObject>

// The worker that imports the centrally provided settings file, on a thread of its own. Run() starts when its
// thread does.
class SettingsUpdater : public QObject {
    Q_OBJECT
  public slots:
    void Run();
};
