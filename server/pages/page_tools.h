#pragma once

#include <memory>

class AuditStore;
class ConfigurationStore;
class NetModePace;
class RefBookStore;
class RuleStore;
class SettingsStore;
class TrafficJournalStore;
class UserStore;
class fs_wrapper_t;
class process_wrapper_t;

// What RequestBroker::GetHandler builds a page from: the process's shared wrappers and the stores that
// the server's main made, which the dispatcher hands on. A page takes only what its constructor names.
struct page_tools_t {
    std::shared_ptr<fs_wrapper_t> fs;
    std::shared_ptr<process_wrapper_t> process;
    UserStore* users = nullptr;
    SettingsStore* settings = nullptr;
    RuleStore* rules = nullptr;
    RefBookStore* refBooks = nullptr;
    ConfigurationStore* configuration = nullptr;
    TrafficJournalStore* trafficJournal = nullptr;
    AuditStore* audit = nullptr;
    // How often each local user may change the network mode, shared by every page of the server.
    NetModePace* netModePace = nullptr;
};
