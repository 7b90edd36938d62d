/*
 * Each level formats its arguments straight to standard error through one shared writer; only
 * Trace checks the trace switch first, before touching its arguments.
 */
#include "engine_log.h"

#include <cstdarg>
#include <cstdio>

#include "trace_switch.h"

namespace {

void Write(const char* format, va_list arguments) {
    vfprintf(stderr, format, arguments);
}

}  // namespace

void EngineLog::Error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void EngineLog::Warning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void EngineLog::Info(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void EngineLog::Trace(const char* format, ...) {
    // Returning before va_start leaves the argument list untouched, so a disabled trace costs one
    // check.
    if (!TraceSwitch::Enabled()) return;
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}
