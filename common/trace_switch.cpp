#include "trace_switch.h"

#include <cstdlib>
#include <cstring>

bool TraceSwitch::IsOn(const char* value) {
    return value && std::strcmp(value, "1") == 0;
}

bool TraceSwitch::Enabled() {
    // Read once: each daemon asks at its start and says so when the lines are on.
    static const bool enabled = IsOn(std::getenv(kVariable));
    return enabled;
}
