#include "antivirus_watcher.h"

#include <QDebug>

#include "fs_wrapper.h"
#include "process_wrapper.h"

AntivirusWatcher::AntivirusWatcher(std::shared_ptr<process_wrapper_t> process,
                                   std::shared_ptr<fs_wrapper_t> fs)
    : process_(std::move(process)), fs_(std::move(fs)) {}

void AntivirusWatcher::Run() {
    // Its passes are not built yet: the thread only waits in its event loop.
    qDebug() << "kesl watcher running, with no pass yet";
}
