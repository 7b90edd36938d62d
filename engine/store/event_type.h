#pragma once

// Audit event codes that the engine registers (the full list lives in the database's
// audit_event_type table).
enum EventType : int {
    kEventServiceStarted = 1,
    kEventServiceStartFailed = 2,
    kEventServiceStopped = 3,
    kEventIntegrityPassed = 10,
    kEventIntegrityFailed = 11,
    kEventSelfTestPassed = 12,
    kEventSelfTestFailed = 13,
    kEventSelfTestStarted = 48,
    kEventAuditStarted = 49,
    kEventRulesNotApplied = 50,
    kEventRulesApplied = 51,
};

// The acting object of every event the engine registers: the system itself.
inline constexpr const char* kSystemObject = "Система";
inline constexpr const char* kEngineArgument = "netfilter";
// The argument of a failed self-test whose daemons run while the rule set asked for was refused.
inline constexpr const char* kRulesNotAppliedArgument = "rules_not_applied";
