/*
 * Checks the default field values of several record types and two lookup functions by building
 * records and comparing fields. Add operations and callers depend on these defaults, so any change
 * to them shows up here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "advanced_rule_value.h"
#include "main_settings.h"
#include "settings_server_load.h"
#include "settings_store.h"
#include "user_value.h"

namespace {

TEST(Records, NewRecordsHoldTheValuesCallersRelyOn) {
    // id -1 is what the add operations read as "let the database choose".
    EXPECT_EQ(AdvancedRuleValue().id, -1);
    // A new reference book has id -1, item type 0, and is not visible.
    EXPECT_EQ(ReferenceBookValue().id, -1);
    EXPECT_EQ(ReferenceBookValue().itemtype, 0);
    EXPECT_FALSE(ReferenceBookValue().visible);

    const net_protocol::UserValue user;
    EXPECT_EQ(user.id, -1);
    EXPECT_EQ(user.role, -1);
    EXPECT_TRUE(user.login.isEmpty() && user.pwd.isEmpty() && user.name.isEmpty() && user.roleDesc.isEmpty());

    const MainSettings main;
    // Main settings start with the traffic journal bounds, the traffic lifetime in seconds and
    // both enabled flags.
    EXPECT_EQ(main.journal_traffic_size, 100000);
    EXPECT_EQ(main.journal_traffic_del_size, 1000);
    EXPECT_EQ(main.sec_live_traf, 86400);
    EXPECT_EQ(main.ravlo_watch, 1);
    EXPECT_EQ(main.register_successful_selftests, 1);

    const SettingsServerLoad server;
    // Server load settings start with -1 for period and priority and empty texts.
    EXPECT_EQ(server.server_period, -1);
    EXPECT_EQ(server.server_local_priority, -1);
    EXPECT_TRUE(server.server_address.isEmpty() && server.server_last_request.isEmpty() &&
                server.settings_file_hash.isEmpty());
}

TEST(Records, NetModeTexts) {
    // Values 0 through 4 each have their own text. Every value outside that range maps to one
    // shared fallback text.
    const std::vector<std::pair<int, QString>> cases = {
        {0, "Публичная сеть"},    {1, "Частная сеть"}, {2, "Защищённая сеть"}, {3, "Wardline выключен"},
        {4, "Полная блокировка"}, {5, "Undeffined"},   {-1, "Undeffined"},
    };
    for (const auto& [mode, text] : cases) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(SettingsStore::NetModeTypeToString(static_cast<NetModeType>(mode)), text);
    }
}

TEST(Records, OnlyKnownRolesSurvive) {
    // Only 1, 2 and 4 are kept as roles. 0, 3, values above 4 and negatives all give -1.
    const std::vector<std::pair<int, int>> cases = {{1, 1},  {2, 2},  {4, 4},  {0, -1},
                                                    {3, -1}, {5, -1}, {8, -1}, {-1, -1}};
    for (const auto& [id, role] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(net_protocol::GetRoleById(id), role);
    }
}

}  // namespace
