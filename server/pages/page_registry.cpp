/*
 * Maps page names to page factories. RegisteredPages holds one static table of names and MakePage
 * instantiations. GetHandler walks it in order and, on the first exact name match, builds a new
 * page from the shared tools. An unknown name gives nullptr.
 */
#include "page_registry.h"

#include "application_info_page.h"
#include "global_settings_page.h"
#include "journal_audit_page.h"
#include "journal_traffic_events_page.h"
#include "reference_books_page.h"
#include "rules_page.h"
#include "settings_page.h"
#include "users_page.h"

// Each page handler adds its header here and its line to the table below.

const std::vector<page_entry_t>& RegisteredPages() {
    // Built once, on first use; since C++11 the initialisation of a function-local static is
    // thread-safe.
    static const std::vector<page_entry_t> pages = {
        {"journal", MakePage<JournalTrafficEventsPage>},
        {"rules", MakePage<RulesPage>},
        {"users", MakePage<UsersPage>},
        {"settings", MakePage<SettingsPage>},
        {"journal_audit", MakePage<JournalAuditPage>},
        {"refbooks", MakePage<ReferenceBooksPage>},
        {"global_settings", MakePage<GlobalSettingsPage>},
        {"applications", MakePage<ApplicationInfoPage>},
    };
    return pages;
}

std::shared_ptr<RequestBroker> RequestBroker::GetHandler(const QString& page, const page_tools_t& tools) {
    for (const page_entry_t& entry : RegisteredPages()) {
        if (page == QLatin1String(entry.page)) return entry.make(tools);
    }
    return nullptr;
}
