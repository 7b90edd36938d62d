/*
 * Defines the log categories that the header declares, each under its own ve.console name.
 */
#include "console_log.h"

Q_LOGGING_CATEGORY(lcConsoleStart, "ve.console.start")
Q_LOGGING_CATEGORY(lcConsoleLogin, "ve.console.login")
Q_LOGGING_CATEGORY(lcConsoleNet, "ve.console.net")
Q_LOGGING_CATEGORY(lcConsoleObjects, "ve.console.objects")
Q_LOGGING_CATEGORY(lcConsoleModels, "ve.console.models")
