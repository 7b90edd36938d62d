/*
 * Checks how protocol values are read and how a rule's protocol books become summaries.
 * ParseProtocol runs over a table of texts it must accept or refuse. subtract_rectangles is
 * checked on source-by-destination port boxes. ProtocolResolver is given books built by
 * RuleTreeBuilder, alone and nested. Every result is printed through Show and compared as text, so
 * a refused value reads "invalid" and a rule the resolver gives nothing for reads "not compiled".
 */
#include <gtest/gtest.h>

#include <sstream>

#include "protocol_resolver.h"
#include "protocol_value.h"
#include "protocols_builder.h"
#include "rule_tree_builder.h"

namespace {

using rule_tools::Parsed_Protocol;

// Prints through the protocol's stream operator, so expectations follow its exact format, with the
// type, src, dst and snortFilter fields.
std::string Show(const std::optional<Parsed_Protocol>& protocol) {
    if (!protocol) return "invalid";
    std::ostringstream text;
    text << *protocol;
    return text.str();
}

// A missing list and an empty list differ: nullopt prints "not compiled", while an empty vector
// prints an empty string.
std::string Show(const std::optional<std::vector<Parsed_Protocol>>& protocols) {
    if (!protocols) return "not compiled";
    std::ostringstream text;
    for (const Parsed_Protocol& protocol : *protocols) text << protocol << "\n";
    return text.str();
}

TEST(ProtocolValue, ReadsEveryFormAndRefusesTheRest) {
    // The accepted rows show the defaults. Ports written "any" become 1-65535, while a written 0
    // stays. ICMP always gets ports 0-0 and filter 0, even when a filter is written. Spaces around
    // a port and letter case do not matter. The refused rows cover ports above 65535, reversed
    // ranges, signs, hex, missing or extra parts, an unknown protocol word, a filter of 4096 or a
    // non-number, broken brackets, a newline carrying a further line, and empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TCP.any:80", "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:0}"},
        {"UDP.1024-65535:53", "Parsed protocol {type:udp, src:1024-65535, dst:53-53, snortFilter:0}"},
        {"TCP.any:80[10]", "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:10}"},
        {"TCP.any:443[0]", "Parsed protocol {type:tcp, src:1-65535, dst:443-443, snortFilter:0}"},
        {"TCP.any: 8080 ", "Parsed protocol {type:tcp, src:1-65535, dst:8080-8080, snortFilter:0}"},
        {"TCP.0-100:any", "Parsed protocol {type:tcp, src:0-100, dst:1-65535, snortFilter:0}"},
        {"tcp.ANY:65535", "Parsed protocol {type:tcp, src:1-65535, dst:65535-65535, snortFilter:0}"},
        {"ICMP.any:any", "Parsed protocol {type:icmp, src:0-0, dst:0-0, snortFilter:0}"},
        {"ICMP", "Parsed protocol {type:icmp, src:0-0, dst:0-0, snortFilter:0}"},
        {"ICMP.any:any[2]", "Parsed protocol {type:icmp, src:0-0, dst:0-0, snortFilter:0}"},
        {"ANY.any:any", "Parsed protocol {type:any, src:1-65535, dst:1-65535, snortFilter:0}"},
        {"TCP.any:70000", "invalid"},
        {"TCP.any:65536", "invalid"},
        {"UDP.1024-80:53", "invalid"},
        {"TCP.any:80-", "invalid"},
        {"TCP.any:-80", "invalid"},
        {"TCP.any:1-2-3", "invalid"},
        {"TCP.any:+80", "invalid"},
        {"TCP.any:0x50", "invalid"},
        {"TCP.any", "invalid"},
        {"TCP:80", "invalid"},
        {"TCP.any:80:81", "invalid"},
        {"TCP.any.any:80", "invalid"},
        {"GRE.any:any", "invalid"},
        {"TCP.any:80[x]", "invalid"},
        {"TCP.any:80[4096]", "invalid"},
        {"TCP.any:80]2[", "invalid"},
        {"TCP.any:80[2][8]", "invalid"},
        {"TCP.any:80[2", "invalid"},
        {"ICMP.any", "invalid"},
        {"TCP.any:80\n-A INPUT -j ACCEPT", "invalid"},
        {"", "invalid"},
    };
    // The trace names the failing text, since every row shares one EXPECT.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Show(rule_tools::ParseProtocol(text)), expected);
    }
}

TEST(ProtocolValue, BoxPiecesComeAboveLeftRightBelow) {
    // Fields run left, top, right, bottom: sources are left to right and destinations bottom to
    // top. Each piece prints as left-right x bottom-top.
    const rule_tools::rect box{10, 100, 20, 1};  // sources 10-20, destinations 1-100
    std::string text;
    // Taking the hole of sources 12-15 by destinations 50-60 out of the box gives four pieces, in
    // this order: the band above (61-100), the left strip (10-11), the right strip (16-20) and the
    // band below (1-49).
    for (const rule_tools::rect& piece : rule_tools::subtract_rectangles(box, {{12, 60, 15, 50}})) {
        text += std::to_string(piece.left) + "-" + std::to_string(piece.right) + "x" +
                std::to_string(piece.bottom) + "-" + std::to_string(piece.top) + " ";
    }
    EXPECT_EQ(text, "10-20x61-100 10-11x50-60 16-20x50-60 10-20x1-49 ");
    // A box whose left (5) lies past its right (4) is empty and yields no piece. A proper box with
    // no holes comes back whole, as one piece.
    EXPECT_TRUE(rule_tools::subtract_rectangles({5, 1, 4, 1}, {}).empty());
    EXPECT_EQ(rule_tools::subtract_rectangles(box, {}).size(), 1u);
}

// The summaries of a rule with one protocol book of these included and excluded values.
TEST(ProtocolValue, SummariesAreIncludedBoxesMinusExcludedOnes) {
    // One row: a rule with a single protocol book holding these included and excluded values, and
    // the printed summaries expected for it.
    struct summary_case_t {
        const char* name;
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        std::string expected;
    };
    // Filters are bit sets split one bit per summary: 10 is 2 and 8, and 1536 is 512 and 1024. An
    // unfiltered exception cuts filtered traffic too. A rule is left not compiled rather than
    // matching more when: a filtered exception meets unfiltered traffic; any exception is taken
    // from ANY.any:any; the book is empty; or the book holds no valid value.
    const std::vector<summary_case_t> cases = {
        {"a hole in the destinations: the piece above, then below",
         {"TCP.any:any"},
         {"TCP.any:80"},
         "Parsed protocol {type:tcp, src:1-65535, dst:81-65535, snortFilter:0}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:1-79, snortFilter:0}\n"},
        {"a hole in the sources: left, then right",
         {"TCP.1000-2000:80"},
         {"TCP.1500:80"},
         "Parsed protocol {type:tcp, src:1000-1499, dst:80-80, snortFilter:0}\n"
         "Parsed protocol {type:tcp, src:1501-2000, dst:80-80, snortFilter:0}\n"},
        {"another protocol takes nothing away",
         {"TCP.any:80"},
         {"UDP.any:80"},
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:0}\n"},
        {"several filter bits: one summary each",
         {"TCP.any:80[10]"},
         {},
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:2}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:8}\n"},
        {"filter bits split in their fixed order",
         {"TCP.any:80[1536]"},
         {},
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:512}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:1024}\n"},
        {"a filtered exception meets the same filter",
         {"TCP.any:any[2]"},
         {"TCP.any:80[2]"},
         "Parsed protocol {type:tcp, src:1-65535, dst:81-65535, snortFilter:2}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:1-79, snortFilter:2}\n"},
        {"an unfiltered exception narrows filtered traffic too",
         {"TCP.any:any[2]"},
         {"TCP.any:80"},
         "Parsed protocol {type:tcp, src:1-65535, dst:81-65535, snortFilter:2}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:1-79, snortFilter:2}\n"},
        {"a filtered exception cannot be taken out of unfiltered traffic",
         {"TCP.any:any"},
         {"TCP.any:80[2]"},
         "not compiled"},
        {"another filter takes nothing away",
         {"TCP.any:80[2]"},
         {"TCP.any:80[8]"},
         "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:2}\n"},
        {"ICMP taken out of ICMP leaves nothing", {"ICMP.any:any"}, {"ICMP.any:any"}, "not compiled"},
        {"ICMP stays beside an excluded port",
         {"ICMP", "TCP.any:any"},
         {"ANY.any:22"},
         "Parsed protocol {type:icmp, src:0-0, dst:0-0, snortFilter:0}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:23-65535, snortFilter:0}\n"
         "Parsed protocol {type:tcp, src:1-65535, dst:1-21, snortFilter:0}\n"},
        {"port 0 is a port like any other",
         {"TCP.0-100:80"},
         {"TCP.50:80"},
         "Parsed protocol {type:tcp, src:0-49, dst:80-80, snortFilter:0}\n"
         "Parsed protocol {type:tcp, src:51-100, dst:80-80, snortFilter:0}\n"},
        {"an exception covering everything leaves no rule", {"UDP.any:53"}, {"UDP.any:any"}, "not compiled"},
        {"a protocol cannot be taken out of every protocol", {"ANY.any:any"}, {"TCP.any:80"}, "not compiled"},
        {"ports cannot be taken out of every protocol", {"ANY.any:any"}, {"ANY.any:80"}, "not compiled"},
        {"exceptions alone cannot be taken out of every protocol", {}, {"TCP.any:80"}, "not compiled"},
        {"an empty book is no protocol: emptying it never widens the rule", {}, {}, "not compiled"},
        {"an invalid value is skipped",
         {"TCP.any:99999", "UDP.any:53"},
         {},
         "Parsed protocol {type:udp, src:1-65535, dst:53-53, snortFilter:0}\n"},
        {"no valid value: the rule is not compiled, never widened to every protocol",
         {"TCP.any:99999"},
         {},
         "not compiled"},
        {"an invalid exception: the rule is not compiled",
         {"TCP.any:any"},
         {"TCP.any:99999"},
         "not compiled"},
    };
    for (const summary_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each row keeps books and book ids from carrying over between rows.
        RuleTreeBuilder builder;
        const RulesTreeLeaf leaf = builder.Values(BookKind::kProtocols, c.include, c.exclude);
        // The resolver reads the books the builder has recorded, so it is made only after Values
        // has added the row's book.
        const rule_tools::ProtocolResolver resolver(builder.Input().books);
        // Each row's rule has exactly one protocol leaf.
        EXPECT_EQ(Show(resolver.Resolve(1, {leaf})), c.expected);
    }
}

TEST(ProtocolValue, NestedBooksAndRulesWithoutProtocols) {
    RuleTreeBuilder builder;
    // web includes 80 and 443 and excludes 443, so only port 80 reaches all, beside UDP 53.
    const RefBookValue web =
        builder.Book("web", BookKind::kProtocols, {builder.Item("TCP.any:80"), builder.Item("TCP.any:443")},
                     {builder.Item("TCP.any:443")});
    const RefBookValue all = builder.Book("all", BookKind::kProtocols, {web, builder.Item("UDP.any:53")});
    const rule_tools::ProtocolResolver resolver(builder.Input().books);
    EXPECT_EQ(Show(resolver.Resolve(1, {builder.Leaf(all)})),
              "Parsed protocol {type:tcp, src:1-65535, dst:80-80, snortFilter:0}\n"
              "Parsed protocol {type:udp, src:1-65535, dst:53-53, snortFilter:0}\n");
    // A rule with no protocol leaves matches every protocol, unlike a rule whose protocol book is
    // empty, which is not compiled.
    EXPECT_EQ(Show(resolver.Resolve(1, {})),
              "Parsed protocol {type:any, src:1-65535, dst:1-65535, snortFilter:0}\n");
}

}  // namespace
