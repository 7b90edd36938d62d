#pragma once

#include <QLoggingCategory>

// The server's log categories, one per part ("ve.server.<part>"): QT_LOGGING_RULES can quiet a part,
// e.g. "ve.server.db.debug=false". The trace categories carry every request and every answer in full
// and are open only when VE_ZORID_TRACE=1 (common/qt_log.h).
Q_DECLARE_LOGGING_CATEGORY(lcServerStartup)
Q_DECLARE_LOGGING_CATEGORY(lcServerDb)
Q_DECLARE_LOGGING_CATEGORY(lcServerNet)
Q_DECLARE_LOGGING_CATEGORY(lcServerPages)
Q_DECLARE_LOGGING_CATEGORY(lcServerWorkers)
Q_DECLARE_LOGGING_CATEGORY(lcServerWrappers)
Q_DECLARE_LOGGING_CATEGORY(lcServerNetTrace)
Q_DECLARE_LOGGING_CATEGORY(lcServerPagesTrace)
