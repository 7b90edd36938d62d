#pragma once

#include <string>

#include "event_type.h"

// The engine's audit writer: one connection per event, the audit row and its hash in one transaction.
// The texts are stored as audit_text::Clean makes them, and hashed as stored.
class RegisterAuditEvent {
  public:
    // The file's busy wait: a writer that holds the database longer than this costs the row.
    static constexpr int kBusyTimeoutMs = 1000;

    static void RegEvent(EventType code, const std::string& object, const std::string& argument);
    // Same, on another database file (tests).
    static void RegEvent(const std::string& dbFile, EventType code, const std::string& object,
                         const std::string& argument);

    // The record hash that the management server verifies: MD5 of "code;-1;object;argument".
    static std::string Hash(int code, const std::string& object, const std::string& argument);
};
