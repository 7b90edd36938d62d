#pragma once

// How the server and the console print and filter what they log through Qt. Each part of a program
// logs in a category of its own named "ve.<program>.<part>" (declared in server/log/server_log.h and
// console/log/console_log.h), so that QT_LOGGING_RULES can quiet one part. The per-record lines (every
// request, every answer) go to categories named "ve.trace.<program>.<part>", declared with their
// debug level off; the trace switch (trace_switch.h) opens them.
class QtLog {
  public:
    static constexpr const char* kCategoryPrefix = "ve.";

    // At the start of main(): prints the product's lines as bare texts, the way operators and scripts
    // look for them ("db connected", not "ve.server.startup: db connected"); the lines of Qt and of QML
    // keep their category names. Then opens the trace categories when the trace switch is on.
    static void Start();

    // Opens (on) or closes the debug level of every trace category. QT_LOGGING_RULES still has the
    // last word, as Qt gives rules from the environment precedence over the program's own.
    static void OpenTrace(bool on);
};
