#include "role_table.h"

namespace role_table {

namespace {

constexpr int A = kAdministrator;
constexpr int U = kUser;
constexpr int D = kAuditor;
constexpr EventType kDenied = kEventUserLoginFailed;

// Every role reaches the simple console (mode tiles, its settings object, logout); only administrators
// and auditors reach the expert console, where some tiles and pages are for administrators alone.
// Each line names what the console offers for it.
const std::vector<entry_t> kEntries = {
    // After every login the console reads who it is; "Выход" and the rights message box log out.
    {"userinfo", nullptr, A | U | D, kDenied},
    {"logout", nullptr, A | U | D, kDenied},

    // Filter pages of the three modes; the wizard, the edit form and "Удалить"; the "Разрешить/Запретить
    // соединение" tiles, the journal's and active connections' filter windows and "Скрыть порты".
    {"rules", "list", A | D, kDenied},
    {"rules", "add", A | D, kDenied},
    {"rules", "edit", A | D, kDenied},
    {"rules", "del", A | D, kDenied},
    // Every mode tile, on the simple console too, applies the rules after switching the mode.
    {"rules", "apply", A | U | D, kDenied},

    // The books are listed for the filter wizard's pick lists; the filter windows and "Скрыть порты"
    // register new items. Editing and deleting books is on the "Справочники" pages (administrator).
    {"refbooks", "list", A | D, kDenied},
    {"refbooks", "add", A | D, kDenied},
    {"refbooks", "edit", A, kDenied},
    {"refbooks", "del", A, kDenied},
    {"refbooks", "exists", A, kDenied},

    // "Учетные записи": everyone of the expert console lists and edits (others than administrators
    // only their own account, which the page enforces) and checks logins; creating and deleting
    // accounts is for the administrator.
    {"users", "list", A | D, kEventUserListReadFailed},
    {"users", "exist", A | D, kEventUserListReadFailed},
    {"users", "edit", A | D, kEventUserEditFailed},
    {"users", "add", A, kEventUserAddFailed},
    {"users", "del", A, kEventUserDeleteFailed},

    // The settings object of both consoles reads the settings; the mode tiles read and switch the mode;
    // "Настройки" saves them (administrator).
    {"settings", "server_get", A | U | D, kDenied},
    {"settings", "main_get", A | U | D, kDenied},
    {"settings", "get_net_mode", A | U | D, kDenied},
    {"settings", "set_net_mode", A | U | D, kDenied},
    {"settings", "server_set", A, kEventSettingsChangeFailed},
    {"settings", "main_set", A, kEventSettingsChangeFailed},

    // "Журналы" / "Трафик": the list, a row's times, the filter window's names, the row counter.
    {"journal", "list", A | D, kEventTrafficJournalReadFailed},
    {"journal", "times", A | D, kEventTrafficJournalReadFailed},
    {"journal", "filters", A | D, kEventTrafficJournalReadFailed},
    {"journal", "count", A | D, kEventTrafficJournalReadFailed},

    // "Аудит" and its filter window; the self-test page reads the last result when the expert
    // console is built.
    {"journal_audit", "list", A | D, kEventAuditJournalReadFailed},
    {"journal_audit", "src_names", A | D, kEventAuditJournalReadFailed},
    {"journal_audit", "last_selftest", A | D, kEventAuditJournalReadFailed},

    // "Выгрузить/Загрузить настройки" tiles and "Самотестирование" (administrator).
    {"global_settings", "upload", A, kDenied},
    {"global_settings", "download", A, kDenied},
    {"global_settings", "selftest", A, kDenied},

    // "Активные соединения", from the navigation and from its task tile.
    {"applications", "list", A | D, kDenied},
};

bool IsRole(int role) {
    return role == kAdministrator || role == kUser || role == kAuditor;
}

}  // namespace

const std::vector<entry_t>& Entries() {
    return kEntries;
}

bool HasPage(const QString& page) {
    for (const entry_t& entry : kEntries) {
        if (page == QLatin1String(entry.page)) return true;
    }
    return false;
}

const entry_t* Find(const QString& page, const QString& action) {
    for (const entry_t& entry : kEntries) {
        if (page == QLatin1String(entry.page) && (!entry.action || action == QLatin1String(entry.action))) {
            return &entry;
        }
    }
    return nullptr;
}

bool Allows(const QString& page, const QString& action, int role) {
    const entry_t* entry = Find(page, action);
    return entry && IsRole(role) && (entry->roles & role) != 0;
}

bool AllowsPage(const QString& page, int role) {
    if (!IsRole(role)) return false;
    for (const entry_t& entry : kEntries) {
        if (page == QLatin1String(entry.page) && (entry.roles & role) != 0) return true;
    }
    return false;
}

}  // namespace role_table
