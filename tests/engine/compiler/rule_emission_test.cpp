/*
 * Compiles one rule at a time with RuleSetCompiler over the standard fake network. It compares the
 * rule lines of the IPv4 and IPv6 restore texts, and the sensor rules, against exact expected
 * strings. Each case builds its rule through a RuleTreeBuilder, which also records the books the
 * rule refers to; CompileOne then hands the builder's input to the compiler. The cases cover how
 * exclusions, reserved books, timetables, protocols and filters are written, and the inputs that
 * must leave a rule out instead of widening it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fake_network_lookup.h"
#include "rule_set_compiler.h"
#include "rule_tree_builder.h"

namespace {

using Build = std::function<RulesTree(RuleTreeBuilder&)>;

// One case: a builder for the rule, plus the exact expected IPv4 rule lines, IPv6 rule lines and
// sensor rules. An empty string means that output gets nothing.
struct emission_case_t {
    const char* name;
    Build build;
    std::string ipv4;
    std::string ipv6;
    std::string sensor;
};

// Every case rule uses fwtype 2. In the expected texts each rule gives its INPUT lines and then
// the same lines for OUTPUT.
RulesTree Rule(int id, const char* action) {
    RulesTree tree;
    tree.id = id;
    tree.action = action;
    tree.fwtype = 2;
    return tree;
}

// The tree is built first, so any books the build adds are in place before the compiler reads the
// input. Mode 1 and false are the same for every case.
CompiledRuleSet CompileOne(const Build& build, FakeNetworkLookup& network) {
    RuleTreeBuilder builder;
    builder.Input().trees.push_back(build(builder));
    return rule_tools::RuleSetCompiler(network).Compile(builder.Input(), 1, false);
}

// Expected lines pair an NFLOG line with prefix id.N and the action line; N is 1 for ACCEPT and 4
// for DROP here. Where -s or -d is written, a double space follows the chain, and it is part of
// the expected text because the comparison is exact.
const std::vector<emission_case_t> kCases = {
    {"an excluded prefix beside an included one becomes a range, since -s may appear once",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(5, "ACCEPT");
         r.sf = {b.Values(BookKind::kAddresses, {"10.0.0.0/8"}, {"10.1.0.0/16"})};
         return r;
     },
     "-A INPUT  -s 10.0.0.0/8 -m iprange ! --src-range 10.1.0.0-10.1.255.255 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 5.1\n"
     "-A INPUT  -s 10.0.0.0/8 -m iprange ! --src-range 10.1.0.0-10.1.255.255 -j ACCEPT\n"
     "-A OUTPUT  -s 10.0.0.0/8 -m iprange ! --src-range 10.1.0.0-10.1.255.255 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 5.1\n"
     "-A OUTPUT  -s 10.0.0.0/8 -m iprange ! --src-range 10.1.0.0-10.1.255.255 -j ACCEPT\n",
     "", ""},
    {"exclusions only: every address but them, on every line, both families",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(6, "DROP");
         // The first IPv4 exclusion is written as ! -d and the second as an iprange. fd00::/8
         // appears only in the IPv6 text, and with exceptions only, the rule covers both families.
         r.df = {b.Values(BookKind::kAddresses, {}, {"10.0.0.0/8", "192.168.0.0/16", "fd00::/8"})};
         return r;
     },
     "-A INPUT  ! -d 10.0.0.0/8 -m iprange ! --dst-range 192.168.0.0-192.168.255.255 -j NFLOG --nflog-group "
     "0 "
     "--nflog-prefix 6.4\n"
     "-A INPUT  ! -d 10.0.0.0/8 -m iprange ! --dst-range 192.168.0.0-192.168.255.255 -j DROP\n"
     "-A OUTPUT  ! -d 10.0.0.0/8 -m iprange ! --dst-range 192.168.0.0-192.168.255.255 -j NFLOG --nflog-group "
     "0 "
     "--nflog-prefix 6.4\n"
     "-A OUTPUT  ! -d 10.0.0.0/8 -m iprange ! --dst-range 192.168.0.0-192.168.255.255 -j DROP\n",
     "-A INPUT  ! -d fd00::/8 -j NFLOG --nflog-group 0 --nflog-prefix 6.4\n"
     "-A INPUT  ! -d fd00::/8 -j DROP\n"
     "-A OUTPUT  ! -d fd00::/8 -j NFLOG --nflog-group 0 --nflog-prefix 6.4\n"
     "-A OUTPUT  ! -d fd00::/8 -j DROP\n",
     ""},
    {"this computer with an exception keeps the exception",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(7, "ACCEPT");
         // The reserved book becomes -m addrtype --dst-type LOCAL. Its IPv4 exception stays on the
         // IPv4 lines, and the IPv6 lines carry none.
         r.df = {b.Leaf(b.Book("Мой компьютер", BookKind::kAddresses, {}, {b.Item("192.168.1.10")}))};
         return r;
     },
     "-A INPUT -m addrtype --dst-type LOCAL -m iprange ! --dst-range 192.168.1.10 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 7.1\n"
     "-A INPUT -m addrtype --dst-type LOCAL -m iprange ! --dst-range 192.168.1.10 -j ACCEPT\n"
     "-A OUTPUT -m addrtype --dst-type LOCAL -m iprange ! --dst-range 192.168.1.10 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 7.1\n"
     "-A OUTPUT -m addrtype --dst-type LOCAL -m iprange ! --dst-range 192.168.1.10 -j ACCEPT\n",
     "-A INPUT -m addrtype --dst-type LOCAL -j NFLOG --nflog-group 0 --nflog-prefix 7.1\n"
     "-A INPUT -m addrtype --dst-type LOCAL -j ACCEPT\n"
     "-A OUTPUT -m addrtype --dst-type LOCAL -j NFLOG --nflog-group 0 --nflog-prefix 7.1\n"
     "-A OUTPUT -m addrtype --dst-type LOCAL -j ACCEPT\n",
     ""},
    {"several timetables: one line per window, never two time matches on a line",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(8, "ACCEPT");
         // Each window gets its own pair of lines per chain. The first value lists all seven
         // weekdays and the second only Sat. Times typed as hours and minutes are written that
         // way.
         r.tt = {b.Values(BookKind::kTimetables, {"Ежедневно 08:00-09:00", "Еженедельно 18:00-19:00 по Сб"})};
         return r;
     },
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 8.1\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j ACCEPT\n"
     "-A INPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 8.1\n"
     "-A INPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 8.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j NFLOG --nflog-group "
     "0 --nflog-prefix 8.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j ACCEPT\n",
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 8.1\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j ACCEPT\n"
     "-A INPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j NFLOG --nflog-group 0 "
     "--nflog-prefix 8.1\n"
     "-A INPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 8.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 08:00 --timestop 09:00 "
     "-j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j NFLOG --nflog-group "
     "0 --nflog-prefix 8.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat --timestart 18:00 --timestop 19:00 -j ACCEPT\n",
     ""},
    {"an excluded window cuts whole days and hours exactly",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(9, "DROP");
         // Taking 00:00-23:59 on two days out of all time leaves the other five days whole. On
         // those two days only 23:59:01 to 23:59:59 remains, since the excluded window ends at
         // 23:59:00. Computed bounds are written with seconds.
         r.tt = {b.Values(BookKind::kTimetables, {}, {"Еженедельно 00:00-23:59 по Сб, Вс"})};
         return r;
     },
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 -j "
     "NFLOG --nflog-group 0 --nflog-prefix 9.4\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 -j "
     "DROP\n"
     "-A INPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 9.4\n"
     "-A INPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j DROP\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 9.4\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 "
     "-j DROP\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 9.4\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j DROP\n",
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 -j "
     "NFLOG --nflog-group 0 --nflog-prefix 9.4\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 -j "
     "DROP\n"
     "-A INPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 9.4\n"
     "-A INPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j DROP\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 9.4\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri --timestart 00:00:00 --timestop 23:59:59 "
     "-j DROP\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 9.4\n"
     "-A OUTPUT -m time --kerneltz --weekdays Sat,Sun --timestart 23:59:01 --timestop 23:59:59 -j DROP\n",
     ""},
    {"a window over midnight is written as typed",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(10, "ACCEPT");
         // A stop time earlier than the start is not split at midnight.
         r.tt = {b.Values(BookKind::kTimetables, {"Ежедневно 22:00-06:00"})};
         return r;
     },
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 10.1\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 10.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j ACCEPT\n",
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 10.1\n"
     "-A INPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j ACCEPT\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j NFLOG --nflog-group 0 --nflog-prefix 10.1\n"
     "-A OUTPUT -m time --kerneltz --weekdays Mon,Tue,Wed,Thu,Fri,Sat,Sun --timestart 22:00 --timestop 06:00 "
     "-j ACCEPT\n",
     ""},
    {"ports of any protocol become TCP and UDP lines",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(11, "DROP");
         // With ANY and ports the rule gets one TCP and one UDP line per chain, and the source
         // written as any becomes 1:65535.
         r.pf = {b.Values(BookKind::kProtocols, {"ANY.any:137-139"})};
         return r;
     },
     "-A INPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A INPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A INPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A INPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A OUTPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A OUTPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A OUTPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A OUTPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j DROP\n",
     "-A INPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A INPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A INPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A INPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A OUTPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A OUTPUT -p tcp -m tcp --sport 1:65535 --dport 137:139 -j DROP\n"
     "-A OUTPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j NFLOG --nflog-group 0 --nflog-prefix 11.4\n"
     "-A OUTPUT -p udp -m udp --sport 1:65535 --dport 137:139 -j DROP\n",
     ""},
    {"filtered traffic goes to the queue in both families, with its ports",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(12, "ACCEPT");
         // Filter 8 sends the traffic to NFQUEUE with no NFLOG or action line. It also adds one
         // sensor alert with the ports and the tag {12.1}.
         r.pf = {b.Values(BookKind::kProtocols, {"TCP.1024-65535:8080[8]"})};
         return r;
     },
     "-A INPUT -p tcp -m tcp --sport 1024:65535 --dport 8080:8080 -j NFQUEUE --queue-num=4\n"
     "-A OUTPUT -p tcp -m tcp --sport 1024:65535 --dport 8080:8080 -j NFQUEUE --queue-num=4\n",
     "-A INPUT -p tcp -m tcp --sport 1024:65535 --dport 8080:8080 -j NFQUEUE --queue-num=4\n"
     "-A OUTPUT -p tcp -m tcp --sport 1024:65535 --dport 8080:8080 -j NFQUEUE --queue-num=4\n",
     "alert tcp any [1024:65535] -> any 8080 (msg:\"HTTP POST response {12.1}\"; content:\"POST\"; "
     "http_method; classtype:string-detect; resp:rst_all; sid:4000500; rev:1;)\n"},
    {"a filter on any protocol writes three user-rule lines with consecutive ids",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(13, "LOG");
         // A LOG rule with filter 2 on any protocol gives NFLOG and DROP lines, plus three sensor
         // drop rules for tcp, udp and icmp with sids 4000500 to 4000502.
         r.pf = {b.Values(BookKind::kProtocols, {"ANY.any:any[2]"})};
         return r;
     },
     "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 13.2\n"
     "-A INPUT -j DROP\n"
     "-A OUTPUT -j NFLOG --nflog-group 0 --nflog-prefix 13.2\n"
     "-A OUTPUT -j DROP\n",
     "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 13.2\n"
     "-A INPUT -j DROP\n"
     "-A OUTPUT -j NFLOG --nflog-group 0 --nflog-prefix 13.2\n"
     "-A OUTPUT -j DROP\n",
     "drop tcp any any -> any any (msg:\"User rule {13.2}\"; resp:rst_all; sid:4000500; rev:1;)\n"
     "drop udp any any -> any any (msg:\"User rule {13.2}\"; resp:rst_all; sid:4000501; rev:1;)\n"
     "drop icmp any any -> any any (msg:\"User rule {13.2}\"; resp:rst_all; sid:4000502; rev:1;)\n"},
    {"directions that share no address family give no line at all",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(14, "DROP");
         r.sf = {b.Values(BookKind::kAddresses, {"10.0.0.1"})};
         // The source is IPv4 only and the destination IPv6 only, so no family fits, and even the
         // filter's sensor rule is not written.
         r.df = {b.Values(BookKind::kAddresses, {"fe80::1"})};
         r.pf = {b.Values(BookKind::kProtocols, {"TCP.any:80[2]"})};
         return r;
     },
     "", "", ""},
    {"a book inside a book, with its own exception",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(15, "ACCEPT");
         const RefBookValue inner =
             b.Book("inner", BookKind::kAddresses, {b.Item("10.2.0.0/16")}, {b.Item("10.2.0.1")});
         r.sf = {b.Leaf(
             b.Book("outer", BookKind::kAddresses, {inner, b.Item("10.3.0.1")}, {b.Item("10.3.0.1")}))};
         return r;
     },
     "-A INPUT  -s 10.2.0.0/16 -m iprange ! --src-range 10.2.0.1 -m iprange ! --src-range 10.3.0.1 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 15.1\n"
     "-A INPUT  -s 10.2.0.0/16 -m iprange ! --src-range 10.2.0.1 -m iprange ! --src-range 10.3.0.1 -j "
     "ACCEPT\n"
     "-A OUTPUT  -s 10.2.0.0/16 -m iprange ! --src-range 10.2.0.1 -m iprange ! --src-range 10.3.0.1 -j NFLOG "
     "--nflog-group 0 --nflog-prefix 15.1\n"
     "-A OUTPUT  -s 10.2.0.0/16 -m iprange ! --src-range 10.2.0.1 -m iprange ! --src-range 10.3.0.1 -j "
     "ACCEPT\n",
     "", ""},
    {"a book met again inside itself is walked once",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(16, "DROP");
         RefBookValue loop = b.Book("loop", BookKind::kAddresses, {b.Item("10.4.0.1")});
         b.Input().books.Add(BookKind::kAddresses, loop.id, {{b.Item("10.4.0.1"), loop}, {}});
         r.sf = {b.Leaf(loop)};
         return r;
     },
     "-A INPUT -m iprange --src-range 10.4.0.1 -j NFLOG --nflog-group 0 --nflog-prefix 16.4\n"
     "-A INPUT -m iprange --src-range 10.4.0.1 -j DROP\n"
     "-A OUTPUT -m iprange --src-range 10.4.0.1 -j NFLOG --nflog-group 0 --nflog-prefix 16.4\n"
     "-A OUTPUT -m iprange --src-range 10.4.0.1 -j DROP\n",
     "", ""},
    {"a book with nothing in it matches nothing: its rule is left out, never widened to every address",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(17, "ACCEPT");
         // An empty book as the only source leaves the rule out of all three outputs.
         r.sf = {b.Values(BookKind::kAddresses, {})};
         return r;
     },
     "", "", ""},
    {"a book emptied inside another book matches nothing either",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(18, "ACCEPT");
         // The inner book's emptiness carries through the outer one.
         r.df = {
             b.Leaf(b.Book("outer", BookKind::kAddresses, {b.Book("trusted", BookKind::kAddresses, {})}))};
         return r;
     },
     "", "", ""},
    {"an empty book beside a book of exceptions only: every address but the exceptions",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(19, "DROP");
         // Beside an exceptions-only book the empty book adds nothing. IPv6 has no exception, so
         // its lines carry no address match.
         r.df = {b.Values(BookKind::kAddresses, {}), b.Values(BookKind::kAddresses, {}, {"10.0.0.0/8"})};
         return r;
     },
     "-A INPUT  ! -d 10.0.0.0/8 -j NFLOG --nflog-group 0 --nflog-prefix 19.4\n"
     "-A INPUT  ! -d 10.0.0.0/8 -j DROP\n"
     "-A OUTPUT  ! -d 10.0.0.0/8 -j NFLOG --nflog-group 0 --nflog-prefix 19.4\n"
     "-A OUTPUT  ! -d 10.0.0.0/8 -j DROP\n",
     "-A INPUT -j NFLOG --nflog-group 0 --nflog-prefix 19.4\n"
     "-A INPUT -j DROP\n"
     "-A OUTPUT -j NFLOG --nflog-group 0 --nflog-prefix 19.4\n"
     "-A OUTPUT -j DROP\n",
     ""},
    {"an empty protocol book leaves the rule out, never widened to every protocol",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(20, "ACCEPT");
         r.sf = {b.Values(BookKind::kAddresses, {"10.0.0.1"})};
         // The address book alone would give lines; the empty protocol book is what leaves the
         // rule out.
         r.pf = {b.Values(BookKind::kProtocols, {})};
         return r;
     },
     "", "", ""},
    {"an empty timetable book leaves the rule out, never widened to every time",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(21, "ACCEPT");
         r.sf = {b.Values(BookKind::kAddresses, {"10.0.0.1"})};
         // As with protocols, the empty timetable book, not the addresses, decides that the rule
         // is left out.
         r.tt = {b.Values(BookKind::kTimetables, {})};
         return r;
     },
     "", "", ""},
    {"an action stored as no known word leaves the rule out, never accepting",
     [](RuleTreeBuilder& b) {
         RulesTree r = Rule(22, "FOO");
         // With an unknown action, even the filtered value gives no sensor rule.
         r.pf = {b.Values(BookKind::kProtocols, {"TCP.any:80", "TCP.any:81[2]"})};
         return r;
     },
     "", "", ""},
    {"the words are read as stored: a lower-case action is no action either",
     [](RuleTreeBuilder&) { return Rule(23, "drop"); }, "", "", ""},
    {"an empty action leaves the rule out", [](RuleTreeBuilder&) { return Rule(24, ""); }, "", "", ""},
};

TEST(RuleEmission, WritesTheLinesOfEachRule) {
    for (const emission_case_t& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own network built from the standard table.
        FakeNetworkLookup network = FakeNetworkLookup::Standard();
        const CompiledRuleSet compiled = CompileOne(c.build, network);
        EXPECT_EQ(RuleLines(compiled.ipv4Restore), c.ipv4);
        EXPECT_EQ(RuleLines(compiled.ipv6Restore), c.ipv6);
        EXPECT_EQ(compiled.sensorRules, c.sensor);
    }
}

}  // namespace
