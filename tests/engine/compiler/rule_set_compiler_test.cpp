/*
 * Checks the rule-set compiler from several sides: the sensor configuration text it completes, the
 * iptables-restore texts it writes for IPv4 and IPv6 under each mode and sensor setting, and
 * compiling straight from a test database. Trees are built in memory with RuleTreeBuilder and
 * compiled against a FakeNetworkLookup, which counts name lookups and local address reads.
 * RuleLines cuts the fixed head and COMMIT off a restore text, so each expectation names only rule
 * lines. Across these tests the number after the dot in an nflog prefix follows the action: ACCEPT
 * gives 1, LOG 2 and DROP 4.
 */
#include <gtest/gtest.h>

#include "fake_network_lookup.h"
#include "rule_set_compiler.h"
#include "rule_tree_builder.h"
#include "sqlite_connection.h"
#include "test_database.h"

namespace {

TEST(RuleSetCompiler, AddsTheRequiredSensorConfigurationOnlyWhenMissing) {
    const std::string all =
        "\nconfig daq: nfq\n\nconfig daq_mode: inline\n\nconfig daq_var: queue=4\n"
        "\ninclude /var/ravlo/etc/net/rules/client.rules\n";
    // Each pair is an input and its expected output. Only missing lines are appended, at the end
    // and in their fixed order, and lines already present anywhere stay where they are. The last
    // case lacks only daq_var, so only that line is added after the include. A text holding every
    // line, even among other lines, comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", all},
        {"# sensor\n", "# sensor\n" + all},
        {all, all},
        {"output alert_full\n" + all + "var HOME_NET any\n",
         "output alert_full\n" + all + "var HOME_NET any\n"},
        {"\nconfig daq: nfq\n\nconfig daq_mode: inline\n\ninclude /var/ravlo/etc/net/rules/client.rules\n",
         "\nconfig daq: nfq\n\nconfig daq_mode: inline\n\ninclude /var/ravlo/etc/net/rules/client.rules\n"
         "\nconfig daq_var: queue=4\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        EXPECT_EQ(rule_tools::WithRequiredSensorConfig(before), after);
    }
}

TEST(RuleSetCompiler, LooksUpEachNameAndTheLocalAddressesOncePerCompilation) {
    RuleTreeBuilder builder;
    for (int id = 1; id <= 3; ++id) {
        RulesTree tree;
        tree.id = id;
        tree.action = "ACCEPT";
        // The exclude list below repeats one of these hosts, so intranet.example comes up six
        // times over the three trees and lost.example three times, yet each must be looked up only
        // once.
        tree.sf = {
            builder.Values(BookKind::kAddresses, {"intranet.example", "lost.example", "Мой компьютер"})};
        tree.df = {builder.Values(BookKind::kAddresses, {}, {"intranet.example", "Другие компьютеры"})};
        builder.Input().trees.push_back(tree);
    }
    FakeNetworkLookup network = FakeNetworkLookup::Standard();
    const CompiledRuleSet compiled = rule_tools::RuleSetCompiler(network).Compile(builder.Input(), 1, false);
    EXPECT_EQ(network.Lookups("intranet.example"), 1);
    EXPECT_EQ(network.Lookups("lost.example"), 1);
    // The local addresses are read once for the whole compilation, however many trees refer to
    // them.
    EXPECT_EQ(network.LocalReads(), 1);
    // The third tree still yields its ACCEPT line, so answering later trees from the first lookups
    // does not cost them their rules.
    EXPECT_NE(compiled.ipv4Restore.find("--nflog-prefix 3.1"), std::string::npos);
}

TEST(RuleSetCompiler, SensorHandOverFollowsTheDefaultRuleAndNeverPassesFullBlocking) {
    // Both families hand the same traffic over: what was forwarded and no line decided.
    const std::string handOver4 = "-A FORWARD -j NFQUEUE --queue-num=4\n";
    const std::string handOver6 = handOver4;
    const std::string drop =
        "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 9.4\n-A INPUT -j DROP\n"
        "-A OUTPUT -j NFLOG --nflog-group 0 --nflog-prefix 9.4\n-A OUTPUT -j DROP\n";
    const std::string log =
        "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 9.2\n-A INPUT -j DROP\n"
        "-A OUTPUT -j NFLOG --nflog-group 0 --nflog-prefix 9.2\n-A OUTPUT -j DROP\n";
    const std::string full = "-A INPUT -j DROP\n-A OUTPUT -j DROP\n-A FORWARD -j DROP\n";
    struct frame_case_t {
        const char* name;
        const char* defaultAction;
        int mode;
        bool sensor;
        std::string ipv4;
        std::string ipv6;
    };
    // In modes 0, 1 and 2 the default action alone places the hand-over. In mode 4 with a sensor
    // no hand-over is written, and the three full DROP lines follow the default's lines.
    const std::vector<frame_case_t> cases = {
        {"a blocking default comes before the hand-over", "DROP", 0, true, drop + handOver4,
         drop + handOver6},
        {"any other default comes after it", "LOG", 1, true, handOver4 + log, handOver6 + log},
        {"without a sensor nothing is handed over", "DROP", 2, false, drop, drop},
        {"full blocking ends in DROP and hands nothing over", "LOG", 4, true, log + full, log + full},
    };
    for (const frame_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSetInput input;
        RulesTree tree;
        tree.id = 9;
        tree.action = c.defaultAction;
        // fwtype 4 marks the tree as the default rule, as the shipped default rule is marked, and
        // its action decides where the hand-over goes.
        tree.fwtype = 4;
        input.trees.push_back(tree);
        FakeNetworkLookup network = FakeNetworkLookup::Standard();
        const CompiledRuleSet compiled =
            rule_tools::RuleSetCompiler(network).Compile(input, c.mode, c.sensor);
        EXPECT_EQ(RuleLines(compiled.ipv4Restore), c.ipv4);
        EXPECT_EQ(RuleLines(compiled.ipv6Restore), c.ipv6);
    }
}

// What the engine loads where a compiled set failed at start: mode 4's own text with no rule in it, and no
// sensor rules.
TEST(RuleSetCompiler, FullBlockingRuleSetIsModeFourWithoutRules) {
    FakeNetworkLookup network = FakeNetworkLookup::Standard();
    for (const bool sensor : {false, true}) {
        SCOPED_TRACE(sensor);
        // An empty input in mode 4 equals the fixed full-blocking set for both sensor settings, so
        // the sensor flag adds nothing there.
        const CompiledRuleSet compiled =
            rule_tools::RuleSetCompiler(network).Compile(RuleSetInput{}, 4, sensor);
        const CompiledRuleSet blocking = rule_tools::FullBlockingRuleSet();
        EXPECT_EQ(blocking.ipv4Restore, compiled.ipv4Restore);
        EXPECT_EQ(blocking.ipv6Restore, compiled.ipv6Restore);
        EXPECT_EQ(blocking.sensorRules, "");
    }
    EXPECT_EQ(RuleLines(rule_tools::FullBlockingRuleSet().ipv4Restore),
              "-A INPUT -j DROP\n-A OUTPUT -j DROP\n-A FORWARD -j DROP\n");
}

TEST(RuleSetCompiler, LeavesOutARuleThatWouldSwampTheRuleSet) {
    RuleTreeBuilder builder;
    std::vector<std::string> hosts;
    for (int i = 0; i < 250; ++i) hosts.push_back("10.0." + std::to_string(i) + ".1");
    for (int id : {1, 2}) {
        RulesTree tree;
        tree.id = id;
        tree.action = "DROP";
        tree.sf = {builder.Values(BookKind::kAddresses, hosts)};
        // 250 x 250 x 2 chains x 2 lines is past the limit; 250 x 1 x 2 x 2 is not.
        if (id == 1) tree.df = {builder.Values(BookKind::kAddresses, hosts)};
        builder.Input().trees.push_back(tree);
    }
    FakeNetworkLookup network = FakeNetworkLookup::Standard();
    const CompiledRuleSet compiled = rule_tools::RuleSetCompiler(network).Compile(builder.Input(), 1, false);
    // The oversized rule is left out whole and none of its lines appear, while the smaller rule
    // with the same action still compiles, so the limit applies per rule and does not fail the
    // set.
    EXPECT_EQ(compiled.ipv4Restore.find("--nflog-prefix 1.4"), std::string::npos);
    EXPECT_NE(compiled.ipv4Restore.find("--nflog-prefix 2.4"), std::string::npos);
}

TEST(RuleSetCompiler, CompilesOnlyWhatTheDatabaseGivesWhole) {
    TestDatabase database;
    sqlite_connection_t connection(database.ConfigPath());
    // Mode 0 of the test database yields the default rule, id 1, as NFLOG then DROP on INPUT.
    const std::optional<CompiledRuleSet> compiled = rule_tools::CompileRuleSet(connection.Handle(), 0);
    ASSERT_TRUE(compiled);
    EXPECT_NE(compiled->ipv4Restore.find(
                  "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 1.4\n-A INPUT -j DROP\n"),
              std::string::npos);
    // Each of these modes gives no set at all instead of a partial one.
    for (int mode : {-1, 3, 5}) EXPECT_FALSE(rule_tools::CompileRuleSet(connection.Handle(), mode)) << mode;
    ASSERT_TRUE(connection.Exec("DROP TABLE links;"));
    // With a table gone the read fails, and the compilation returns nothing rather than a set
    // built from part of the data.
    EXPECT_FALSE(rule_tools::CompileRuleSet(connection.Handle(), 0));
}

}  // namespace
