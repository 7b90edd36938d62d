#pragma once

#include <QLoggingCategory>

// The console's log categories, one per part ("ve.console.<part>"): QT_LOGGING_RULES can quiet a part,
// e.g. "ve.console.models.warning=false". The screens log through QML's own category, "qml".
Q_DECLARE_LOGGING_CATEGORY(lcConsoleStart)
Q_DECLARE_LOGGING_CATEGORY(lcConsoleLogin)
Q_DECLARE_LOGGING_CATEGORY(lcConsoleNet)
Q_DECLARE_LOGGING_CATEGORY(lcConsoleObjects)
Q_DECLARE_LOGGING_CATEGORY(lcConsoleModels)
