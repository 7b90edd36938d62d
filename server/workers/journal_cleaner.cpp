#include "journal_cleaner.h"

#include <QDebug>

void JournalCleaner::Run() {
    // Its passes are not built yet: the thread only waits in its event loop.
    qDebug() << "Journal cleaner running, with no pass yet";
}
