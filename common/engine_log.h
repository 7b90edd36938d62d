#pragma once

// The engine's one door to its log. Every line goes to standard error, which the service manager
// puts into the system journal, exactly as given: no level prefix, since the journal's readers and
// the tests match lines from their start. The level says how much the line matters; trace lines,
// one per record at the product's rates, are written only when TraceSwitch::Enabled().
// Not for a signal handler or a forked child: these allocate nothing but still take stdio's lock.
class EngineLog {
  public:
    // Something failed and its work is lost or refused.
    static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Something is skipped or worked around, and the engine goes on.
    static void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A step of the engine's work, said once.
    static void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The per-record diagnostics, off unless the trace switch is on.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
