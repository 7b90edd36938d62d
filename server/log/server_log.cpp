/*
 * Defines the server's log categories. The two trace ones take QtInfoMsg as their threshold, so
 * their debug output stays off unless a rule enables it.
 */
#include "server_log.h"

Q_LOGGING_CATEGORY(lcServerStartup, "ve.server.startup")
Q_LOGGING_CATEGORY(lcServerDb, "ve.server.db")
Q_LOGGING_CATEGORY(lcServerNet, "ve.server.net")
Q_LOGGING_CATEGORY(lcServerPages, "ve.server.pages")
Q_LOGGING_CATEGORY(lcServerWorkers, "ve.server.workers")
Q_LOGGING_CATEGORY(lcServerWrappers, "ve.server.wrappers")
Q_LOGGING_CATEGORY(lcServerNetTrace, "ve.trace.server.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServerPagesTrace, "ve.trace.server.pages", QtInfoMsg)
