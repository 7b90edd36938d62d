#pragma once

// The per-record diagnostic lines (the engine's line for every logged packet and every sensor alert,
// the server's dump of every answer) are written only when the daemon's environment sets
// VE_ZORID_TRACE=1, for example with "Environment=VE_ZORID_TRACE=1" in its unit. At the rates the
// product handles they would otherwise fill the system journal.
class TraceSwitch {
  public:
    static constexpr const char* kVariable = "VE_ZORID_TRACE";

    // Whether a value of the variable turns the lines on: exactly "1" (unset is off).
    static bool IsOn(const char* value);

    // The switch of this process, read from its environment once.
    static bool Enabled();
};
