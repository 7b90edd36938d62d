#pragma once

#include <QString>
#include <memory>
#include <type_traits>
#include <vector>

#include "page_tools.h"
#include "request_broker.h"

using PageMaker = std::shared_ptr<RequestBroker> (*)(const page_tools_t& tools);

struct page_entry_t {
    const char* page;
    PageMaker make;
};

// Builds a page with what its constructor takes: the file-system or process wrapper first where it takes
// one, then the stores it keeps with the audit store, and the network mode's pace where it takes it; or a
// wrapper alone, or nothing. So a page is registered by one line, {"name", MakePage<ThePage>}, in
// page_registry.cpp.
template <typename Page>
std::shared_ptr<RequestBroker> MakePage(const page_tools_t& tools) {
    if constexpr (std::is_constructible_v<Page, UserStore&, AuditStore&>) {
        return std::make_shared<Page>(*tools.users, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, SettingsStore&,
                                                 AuditStore&, NetModePace&>) {
        return std::make_shared<Page>(tools.fs, *tools.settings, *tools.audit, *tools.netModePace);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, SettingsStore&,
                                                 RuleStore&, RefBookStore&, ConfigurationStore&,
                                                 AuditStore&>) {
        return std::make_shared<Page>(tools.fs, *tools.settings, *tools.rules, *tools.refBooks,
                                      *tools.configuration, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, RuleStore&,
                                                 ConfigurationStore&, AuditStore&>) {
        return std::make_shared<Page>(tools.fs, *tools.rules, *tools.configuration, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, RefBookStore&, RuleStore&, ConfigurationStore&,
                                                 AuditStore&>) {
        return std::make_shared<Page>(*tools.refBooks, *tools.rules, *tools.configuration, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, TrafficJournalStore&, RuleStore&, AuditStore&>) {
        return std::make_shared<Page>(*tools.trafficJournal, *tools.rules, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<process_wrapper_t>, AuditStore&>) {
        return std::make_shared<Page>(tools.process, *tools.audit);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>>) {
        return std::make_shared<Page>(tools.fs);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<process_wrapper_t>>) {
        return std::make_shared<Page>(tools.process);
    } else {
        return std::make_shared<Page>();
    }
}

// The pages that have a handler, in the order in which GetHandler compares their names.
const std::vector<page_entry_t>& RegisteredPages();
