#include "settings_updater.h"

#include <QDebug>

void SettingsUpdater::Run() {
    // Its passes are not built yet: the thread only waits in its event loop.
    qDebug() << "Settings updater running, with no pass yet";
}
