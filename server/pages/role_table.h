#pragma once

#include <QString>
#include <vector>

#include "event_type.h"

// Who may do what: for every page and action that the server serves, the roles allowed, and the audit
// event that records a refusal. The one place where roles are decided; the dispatcher checks every
// request against it before a handler is made, and a page may ask it too.
namespace role_table {

inline constexpr int kAdministrator = 1;
inline constexpr int kUser = 2;
inline constexpr int kAuditor = 4;
inline constexpr int kEveryRole = kAdministrator | kUser | kAuditor;

struct entry_t {
    const char* page;
    const char* action;  // nullptr: any action (the connection's own pages ignore it)
    int roles;           // role bits
    EventType refusalEvent;
};

const std::vector<entry_t>& Entries();

// Whether any entry names the page.
bool HasPage(const QString& page);

// The entry of the page and action, or nullptr when the page has no such action.
const entry_t* Find(const QString& page, const QString& action);

// Whether a user with `role` (1, 2 or 4; anything else is no role) may do the action.
bool Allows(const QString& page, const QString& action, int role);

// Whether a user with `role` may do at least one action of the page.
bool AllowsPage(const QString& page, int role);

}  // namespace role_table
