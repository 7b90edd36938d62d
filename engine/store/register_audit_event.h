#pragma once

#include <string>

#include "event_type.h"

// The engine's audit events: the audit row and its hash in one transaction, through the audit writer of the
// database file, which keeps a record that meets a busy or missing file until it can be written.
// The texts are stored as audit_text::Clean makes them, and hashed as stored. (The server registers its
// events through a class of this name of its own, server/db/server_register_audit_event.h.)
// The argument of the engine's own service events.
inline constexpr const char* kEngineArgument = "netfilter";
// The argument of a failed self-test whose daemons run while the rule set asked for was refused.
inline constexpr const char* kRulesNotAppliedArgument = "rules_not_applied";

class RegisterAuditEvent {
  public:
    static void RegEvent(EventType code, const std::string& object, const std::string& argument);
    // Same, on another database file (tests).
    static void RegEvent(const std::string& dbFile, EventType code, const std::string& object,
                         const std::string& argument);
    // At the engine's end: what is still queued is written, or logged as lost.
    static void Finish();

    // The record hash that the management server verifies: MD5 of "code;-1;object;argument".
    static std::string Hash(int code, const std::string& object, const std::string& argument);
};
