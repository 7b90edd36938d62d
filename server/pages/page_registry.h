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

// Builds a page with what its constructor takes: the stores it keeps and the audit's connection, with the
// file-system wrapper first where it takes one; the file-system wrapper, the process wrapper, or nothing.
// So a page is registered by one line, {"name", MakePage<ThePage>}, in page_registry.cpp.
template <typename Page>
std::shared_ptr<RequestBroker> MakePage(const page_tools_t& tools) {
    if constexpr (std::is_constructible_v<Page, UserStore&, DbConnection&>) {
        return std::make_shared<Page>(*tools.users, *tools.db);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, SettingsStore&,
                                                 DbConnection&>) {
        return std::make_shared<Page>(tools.fs, *tools.settings, *tools.db);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, SettingsStore&,
                                                 RuleStore&, RefBookStore&, ConfigurationStore&,
                                                 DbConnection&>) {
        return std::make_shared<Page>(tools.fs, *tools.settings, *tools.rules, *tools.refBooks,
                                      *tools.configuration, *tools.db);
    } else if constexpr (std::is_constructible_v<Page, std::shared_ptr<fs_wrapper_t>, RuleStore&,
                                                 ConfigurationStore&>) {
        return std::make_shared<Page>(tools.fs, *tools.rules, *tools.configuration);
    } else if constexpr (std::is_constructible_v<Page, RefBookStore&, RuleStore&, ConfigurationStore&>) {
        return std::make_shared<Page>(*tools.refBooks, *tools.rules, *tools.configuration);
    } else if constexpr (std::is_constructible_v<Page, TrafficJournalStore&, RuleStore&>) {
        return std::make_shared<Page>(*tools.trafficJournal, *tools.rules);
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
