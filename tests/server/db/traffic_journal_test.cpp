#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "busy_sleep.h"
#include "candidate_filter.h"
#include "connected_database.h"
#include "damaged_page.h"
#include "journal_rows.h"
#include "log_capture.h"
#include "traffic_journal_store.h"

namespace {

// Rule 10 and 11 live; 12 deleted (twice: its newest name counts); 13 is named like unknown rules.
const char* const kRulesSql = R"sql(
INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES
    (10, 'ACCEPT', 'Веб', 0, 2),
    (11, 'DROP', 'Блок', 0, 2),
    (13, 'LOG', 'Фильтр удален', 0, 2);
INSERT INTO delobjs (id, type, name) VALUES (12, 3, 'Старое'), (12, 3, 'Старое 2'), (11, 3, 'Прежнее');
)sql";

// "2024-05-01 10:00:00" plus `seconds`.
std::string At(int seconds) {
    return QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC)
        .addSecs(seconds)
        .toString("yyyy-MM-dd HH:mm:ss")
        .toStdString();
}

class TrafficJournal : public ::testing::Test {
  protected:
    TrafficJournal() { log.ConnectLog(Q(c.files.JournalPath())); }

    void Insert(const std::vector<journal_row_t>& rows) { InsertJournalRows(c.files.JournalPath(), rows); }
    std::string Scalar(const std::string& sql) { return JournalScalar(c.files.JournalPath(), sql); }

    QList<TrafficJournalValue> List(int limit, const QString& search = "", const QString& timeFrom = "",
                                    const QString& timeTo = "", const QString& name = "",
                                    const QString& action = "", int sort = -1, int fromId = -1,
                                    int toId = -1) {
        QList<TrafficJournalValue> groups;
        EXPECT_TRUE(log.GetTrafficJournalEvents(groups, limit, fromId, toId, search, timeFrom, timeTo, name,
                                                action, sort));
        return groups;
    }

    ConnectedDatabase c{kRulesSql};
    TrafficJournalStore log{c.db.Rules(), 2000};
};

std::string Describe(const TrafficJournalValue& g) {
    return g.date.toStdString() + " " + g.src.toStdString() + ">" + g.dst.toStdString() + " r" +
           std::to_string(g.ruleId) + " " + g.ruleName.toStdString() + " x" + std::to_string(g.count) + " " +
           g.action.toStdString() + " p" + std::to_string(g.protocol);
}

std::vector<std::string> Describe(const QList<TrafficJournalValue>& groups) {
    std::vector<std::string> lines;
    for (const TrafficJournalValue& g : groups) lines.push_back(Describe(g));
    return lines;
}

std::set<std::string> Sources(const QList<TrafficJournalValue>& groups) {
    std::set<std::string> sources;
    for (const TrafficJournalValue& g : groups) sources.insert(g.src.toStdString());
    return sources;
}

TEST_F(TrafficJournal, GroupsRowsOfOneRuleBetweenTwoAddressesWithOneProtocol) {
    Insert({
        {At(0), "10.0.0.1:1000", "10.0.0.9:80", 10, 6, 1},
        {At(5), "10.0.0.1:1000", "10.0.0.9:80", 10, 6, 4},   // same group, newer: its action counts
        {At(1), "10.0.0.1:1000", "10.0.0.9:80", 10, 17, 1},  // another protocol
        {At(2), "10.0.0.1:1000", "10.0.0.9:80", 11, 6, 2},   // another rule
        {At(3), "10.0.0.1:1001", "10.0.0.9:80", 12, 6, 3},   // a deleted rule; an unknown action code
        {At(4), "10.0.0.2", "10.0.0.9", 99, 1, 4},           // a rule found nowhere
        {At(6), "10.0.0.3", "10.0.0.9", 13, 1, 2},
    });
    const std::vector<std::string> expected = {
        "2024-05-01 10:00:06 10.0.0.3>10.0.0.9 r13 Фильтр удален x1 LOG p1",
        "2024-05-01 10:00:05 10.0.0.1:1000>10.0.0.9:80 r10 Веб x2 DROP p6",
        "2024-05-01 10:00:04 10.0.0.2>10.0.0.9 r99 Фильтр удален x1 DROP p1",
        "2024-05-01 10:00:03 10.0.0.1:1001>10.0.0.9:80 r12 Старое 2(удален) x1 DROP p6",
        "2024-05-01 10:00:02 10.0.0.1:1000>10.0.0.9:80 r11 Блок x1 LOG p6",
        "2024-05-01 10:00:01 10.0.0.1:1000>10.0.0.9:80 r10 Веб x1 ACCEPT p17",
    };
    EXPECT_EQ(Describe(List(0)), expected);
    EXPECT_EQ(Describe(List(-1)), expected);
    EXPECT_EQ(Describe(List(2)), std::vector<std::string>(expected.begin(), expected.begin() + 2));

    QList<TrafficJournalValue> appended{TrafficJournalValue()};
    ASSERT_TRUE(log.GetTrafficJournalEvents(appended, 1, -1, -1, "", "", "", "", "", -1));
    EXPECT_EQ(appended.size(), 2);
}

TEST_F(TrafficJournal, EmptyJournalListsNothing) {
    EXPECT_TRUE(List(1000).isEmpty());
    EXPECT_TRUE(List(0, "", "", "", "Веб").isEmpty());
}

TEST_F(TrafficJournal, Filters) {
    Insert({
        {At(0), "10.0.0.1:5000", "192.168.1.1:443", 10, 6, 1},   // id 1
        {At(10), "10.0.0.2:5001", "192.168.1.1:443", 10, 6, 2},  // id 2
        {At(20), "10.0.0.3:5002", "192.168.1.2:53", 11, 17, 4},  // id 3
        {At(30), "o'hara%_:1", "192.168.1.2:53", 12, 17, 4},     // id 4
        {At(40), "fe80::1", "FE80::2", 99, 58, 1},               // id 5
        {At(50), "10.0.0.6:5005", "192.168.1.3:22", 13, 6, 2},   // id 6
    });
    struct Case {
        const char* what;
        QString search, timeFrom, timeTo, name, action;
        int fromId, toId;
        std::set<std::string> sources;
    };
    const std::set<std::string> all = {"10.0.0.1:5000", "10.0.0.2:5001", "10.0.0.3:5002",
                                       "o'hara%_:1",    "fe80::1",       "10.0.0.6:5005"};
    const std::vector<Case> cases = {
        {"no filter", "", "", "", "", "", -1, -1, all},
        {"search in src", "10.0.0.2", "", "", "", "", -1, -1, {"10.0.0.2:5001"}},
        {"search in dst", "1.2:53", "", "", "", "", -1, -1, {"10.0.0.3:5002", "o'hara%_:1"}},
        {"ASCII letters in any case", "fe80::2", "", "", "", "", -1, -1, {"fe80::1"}},
        {"apostrophe", "o'h", "", "", "", "", -1, -1, {"o'hara%_:1"}},
        {"% is a plain character", "%", "", "", "", "", -1, -1, {"o'hara%_:1"}},
        {"_ is a plain character", "_", "", "", "", "", -1, -1, {"o'hara%_:1"}},
        {"time window, bounds excluded",
         "",
         Q(At(10)),
         Q(At(40)),
         "",
         "",
         -1,
         -1,
         {"10.0.0.3:5002", "o'hara%_:1"}},
        {"one bound alone filters nothing", "", Q(At(10)), "", "", "", -1, -1, all},
        {"the other alone neither", "", "", Q(At(10)), "", "", -1, -1, all},
        {"Любое", "", "", "", "", "Любое", -1, -1, all},
        {"любой", "", "", "", "", "любой", -1, -1, all},
        {"ЛЮБОЙ", "", "", "", "", "ЛЮБОЙ", -1, -1, all},
        {"Уведомляет", "", "", "", "", "Уведомляет", -1, -1, {"10.0.0.2:5001", "10.0.0.6:5005"}},
        {"блокирует", "", "", "", "", "блокирует", -1, -1, {"10.0.0.3:5002", "o'hara%_:1"}},
        {"Разрешает", "", "", "", "", "Разрешает", -1, -1, {"10.0.0.1:5000", "fe80::1"}},
        {"any other word", "", "", "", "", "что угодно", -1, -1, {"10.0.0.1:5000", "fe80::1"}},
        {"rule name", "", "", "", "Веб", "", -1, -1, {"10.0.0.1:5000", "10.0.0.2:5001"}},
        {"Любой", "", "", "", "Любой", "", -1, -1, all},
        {"names are case-sensitive", "", "", "", "веб", "", -1, -1, {}},
        {"deleted rule", "", "", "", "Старое 2(удален)", "", -1, -1, {"o'hara%_:1"}},
        {"its older name", "", "", "", "Старое(удален)", "", -1, -1, {}},
        {"a live rule shadows its record", "", "", "", "Прежнее(удален)", "", -1, -1, {}},
        {"unknown rules and the rule of that name",
         "",
         "",
         "",
         "Фильтр удален",
         "",
         -1,
         -1,
         {"fe80::1", "10.0.0.6:5005"}},
        {"ids above", "", "", "", "", "", 4, -1, {"fe80::1", "10.0.0.6:5005"}},
        {"ids up to", "", "", "", "", "", -1, 2, {"10.0.0.1:5000", "10.0.0.2:5001"}},
        {"all filters at once", "10.0.0", Q(At(0)), Q(At(60)), "Веб", "уведомляет", 1, 6, {"10.0.0.2:5001"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const QList<TrafficJournalValue> groups = List(1000, test.search, test.timeFrom, test.timeTo,
                                                       test.name, test.action, -1, test.fromId, test.toId);
        EXPECT_EQ(Sources(groups), test.sources);
        EXPECT_EQ(size_t(groups.size()), test.sources.size());
    }
}

TEST_F(TrafficJournal, FiltersApplyToEachRowOfAGroup) {
    Insert({
        {At(0), "a", "b", 10, 6, 1},
        {At(10), "a", "b", 10, 6, 4},
        {At(20), "a", "b", 10, 6, 1},
        {At(30), "a", "b", 10, 6, 4},
    });
    EXPECT_EQ(Describe(List(10, "", "", "", "", "Блокирует")),
              std::vector<std::string>{"2024-05-01 10:00:30 a>b r10 Веб x2 DROP p6"});
    EXPECT_EQ(Describe(List(10, "", "", "", "", "Разрешает")),
              std::vector<std::string>{"2024-05-01 10:00:20 a>b r10 Веб x2 ACCEPT p6"});
    EXPECT_EQ(Describe(List(10, "", Q(At(0)), Q(At(30)))),
              std::vector<std::string>{"2024-05-01 10:00:20 a>b r10 Веб x2 ACCEPT p6"});
}

TEST_F(TrafficJournal, RuleNameFilterComesBeforeTheLimit) {
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 3; ++i) rows.push_back({At(i), "old" + std::to_string(i), "x", 11, 6, 4});
    for (int i = 0; i < 5; ++i) rows.push_back({At(100 + i), "new" + std::to_string(i), "x", 10, 6, 1});
    Insert(rows);
    EXPECT_EQ(Sources(List(3, "", "", "", "Блок")), (std::set<std::string>{"old0", "old1", "old2"}));
    EXPECT_EQ(List(2, "", "", "", "Блок").size(), 2);
    EXPECT_TRUE(List(3, "", "", "", "Нет такого").isEmpty());
}

TEST_F(TrafficJournal, SortOrders) {
    // Every key differs between rows, so that each order is complete.
    Insert({
        {At(20), "p6", "x", 10, 6, 2},
        {At(10), "p17", "x", 10, 17, 4},
        {At(30), "p1", "x", 10, 1, 1},
    });
    struct Case {
        int sort;
        std::vector<std::string> sources;
    };
    const std::vector<Case> cases = {
        {0, {"p17", "p6", "p1"}},                             // protocol descending
        {1, {"p1", "p6", "p17"}}, {2, {"p1", "p6", "p17"}},   // date descending
        {3, {"p17", "p6", "p1"}}, {4, {"p17", "p6", "p1"}},   // action descending
        {5, {"p1", "p6", "p17"}}, {-1, {"p1", "p6", "p17"}},  // anything else: date descending
        {7, {"p1", "p6", "p17"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sort);
        std::vector<std::string> sources;
        for (const TrafficJournalValue& g : List(10, "", "", "", "", "", test.sort))
            sources.push_back(g.src.toStdString());
        EXPECT_EQ(sources, test.sources);
        ASSERT_EQ(List(2, "", "", "", "", "", test.sort).size(), 2);  // the limit after the order
        EXPECT_EQ(List(1, "", "", "", "", "", test.sort)[0].src.toStdString(), test.sources[0]);
    }
}

// The journals of the table test below, each many times larger than the small windows that the test
// gives the listing: what each shape asks of the windows is in its name.
struct journal_shape_t {
    const char* name;
    std::vector<journal_row_t> rows;
    std::string afterwards;  // statements on the written journal
};

std::vector<journal_shape_t> Shapes() {
    constexpr int kRows = 3000;
    std::vector<journal_shape_t> shapes;
    shapes.reserve(7);  // the references below stay valid
    const auto add = [&](const char* name) -> journal_shape_t& {
        shapes.push_back({name, {}, ""});
        return shapes.back();
    };
    // As the engine writes a busy machine's traffic: nearly every packet a group of its own (a new source
    // port), 20 a second (many groups of one date), one in 25 packets repeating an old connection.
    journal_shape_t& own = add("own_groups");
    for (int i = 0; i < kRows; ++i) {
        const int k = i % 25 == 0 ? i / 3 : i;
        const int protocol = k % 7 == 0 ? 17 : 6;
        own.rows.push_back({At(i / 20), "10.0." + std::to_string(k % 200) + ":" + std::to_string(k),
                            "10.9.9.9:" + std::to_string(protocol == 17 ? 53 : 443), 10 + k % 4, protocol,
                            k % 3 == 0 ? 4 : (k % 3 == 1 ? 1 : 2)});
    }
    // Connections of fifty packets each, one after the other: a first window holds fewer groups than the
    // limit, and a larger one is taken.
    journal_shape_t& large = add("large_groups");
    for (int i = 0; i < kRows; ++i) {
        const int g = i / 50;
        large.rows.push_back(
            {At(i / 7), "10.1.0." + std::to_string(g), "d", 10 + g % 3, g % 5 ? 6 : 17, g % 2 ? 1 : 4});
    }
    // Rules whose action changed: a group's older rows have another action than its newest one, some of
    // them in the very second of the newest, where the last written row decides.
    journal_shape_t& changed = add("changed_actions");
    for (int i = 0; i < kRows; ++i) {
        const int g = i % 700;
        const int action = (i / 700) % 2 ? (g % 3 == 0 ? 4 : 2) : (g % 2 ? 1 : 4);
        changed.rows.push_back({At(i / 30), "10.2." + std::to_string(g), "d", 10, 6, action});
    }
    // Protocols of a few groups each at both ends of the order, and one protocol of nearly every row.
    journal_shape_t& rare = add("rare_protocols");
    for (int i = 0; i < kRows; ++i) {
        const int protocol = i % 400 == 7 ? 132 : (i % 300 == 5 ? 1 : 6);
        rare.rows.push_back({At(i / 10), "10.3." + std::to_string(i % 900), "d", 11, protocol, 2});
    }
    // Old connections that go on to the end: the oldest rows are not the oldest groups.
    journal_shape_t& lasting = add("long_connections");
    for (int i = 0; i < kRows; ++i) {
        const bool goesOn = i % 2 == 0 && i < kRows - 100;
        lasting.rows.push_back(
            {At(i / 10), "10.4." + std::to_string(goesOn ? i % 40 : i), "d", 13, 6, 1 + i % 2});
    }
    // Many protocols of a few rows each: a window by protocol takes every row of those before its own.
    journal_shape_t& many = add("many_protocols");
    for (int i = 0; i < kRows; ++i)
        many.rows.push_back({At(i / 10), "10.5." + std::to_string(i), "d", 10, i % 250, 1});
    // Columns without a value, as only a damaged or foreign file holds them.
    journal_shape_t& missing = add("missing_values");
    missing.rows = own.rows;
    missing.afterwards =
        "UPDATE journal SET protocol = NULL WHERE id % 97 = 0; UPDATE journal SET action = NULL WHERE id % "
        "91 = 0;"
        "UPDATE journal SET timestamp = NULL WHERE id % 83 = 0; UPDATE journal SET src = NULL WHERE id % 77 "
        "= 0;";
    return shapes;
}

// The groups as the listing describes them (without the rule names), plainly worked out from every row
// that `where` keeps: each group's newest row by timestamp and then id, its rows counted, in `order`.
std::vector<std::string> ReferenceGroups(const std::string& path, const std::string& where,
                                         const std::string& order, int limit) {
    return JournalColumn(
        path,
        "SELECT ifnull(timestamp, '') || ' ' || ifnull(src, '') || '>' || ifnull(dst, '') || ' r' || "
        "ifnull(rule_id, 0) || ' x' || rows || ' ' || CASE action WHEN 1 THEN 'ACCEPT' WHEN 2 THEN 'LOG' "
        "ELSE "
        "'DROP' END || ' p' || ifnull(protocol, 0) FROM (SELECT j.*, count(*) OVER (PARTITION BY src, dst, "
        "rule_id, protocol) AS rows, row_number() OVER (PARTITION BY src, dst, rule_id, protocol ORDER BY "
        "timestamp DESC, id DESC) AS newest FROM journal AS j WHERE " +
            where + ") WHERE newest = 1 ORDER BY " + order + " LIMIT " + std::to_string(limit));
}

// Every sort code that the console sends, with the order of the plain grouping's groups that it asks for.
const std::vector<std::pair<int, std::string>> kOrders = {
    {-1, "timestamp DESC, id DESC"},
    {3, "timestamp ASC, id ASC"},
    {0, "protocol DESC, timestamp DESC, id DESC"},
    {1, "protocol ASC, timestamp DESC, id DESC"},
    {4, "action DESC, timestamp DESC, id DESC"},
    {5, "action ASC, timestamp DESC, id DESC"},
};

std::vector<std::string> Groups(const QList<TrafficJournalValue>& groups) {
    std::vector<std::string> lines;
    for (const TrafficJournalValue& g : groups) {
        lines.push_back(g.date.toStdString() + " " + g.src.toStdString() + ">" + g.dst.toStdString() + " r" +
                        std::to_string(g.ruleId) + " x" + std::to_string(g.count) + " " +
                        g.action.toStdString() + " p" + std::to_string(g.protocol));
    }
    return lines;
}

void PrintTo(const journal_shape_t& shape, std::ostream* out) {
    *out << shape.name;
}

class TrafficJournalOrders : public ::testing::TestWithParam<journal_shape_t> {};

// Every order the console offers gives exactly the groups of the plain grouping, in its order, ties
// included, whatever the journal's shape, limit and filters. The windows are small here (64 rows at
// least), so that a small journal takes them as a large one takes the real ones; the engine's shapes
// are answered from windows, not from the plain grouping.
TEST_P(TrafficJournalOrders, GiveThePlainGroupingsGroupsInTheirOrder) {
    struct filter_t {
        QString search, from, to, name, action;
        std::string where;
    };
    const std::vector<filter_t> filters = {
        {"", "", "", "", "", "1 = 1"},
        {"10.0.1", "", "", "", "", "(src LIKE '%10.0.1%' OR dst LIKE '%10.0.1%')"},
        {"10.0.7:", "", "", "", "", "(src LIKE '%10.0.7:%' OR dst LIKE '%10.0.7:%')"},
        {"", QString::fromStdString(At(20)), QString::fromStdString(At(90)), "", "",
         "timestamp > '" + At(20) + "' AND timestamp < '" + At(90) + "'"},
        {"", "", "", "Веб", "Уведомляет", "rule_id = 10 AND action = 2"},
    };
    const journal_shape_t& shape = GetParam();
    ConnectedDatabase files(kRulesSql);
    InsertJournalRows(files.files.JournalPath(), shape.rows);
    if (!shape.afterwards.empty()) ExecJournal(files.files.JournalPath(), shape.afterwards);
    TrafficJournalStore journal(files.db.Rules(), 2000, sql_connection_t::kReadLimit, 64);
    journal.ConnectLog(Q(files.files.JournalPath()));
    const bool byEngine = shape.afterwards.empty();
    for (size_t f = 0; f < filters.size(); ++f) {
        const filter_t& filter = filters[f];
        for (const auto& [sort, order] : kOrders) {
            const std::vector<std::string> best =
                ReferenceGroups(files.files.JournalPath(), filter.where, order, 40);
            for (int limit : {10, 40}) {
                SCOPED_TRACE("filter " + std::to_string(f) + ", sort " + std::to_string(sort) + ", limit " +
                             std::to_string(limit));
                LogCapture statements;
                QList<TrafficJournalValue> groups;
                ASSERT_TRUE(journal.GetTrafficJournalEvents(groups, limit, -1, -1, filter.search, filter.from,
                                                            filter.to, filter.name, filter.action, sort));
                const std::vector<std::string> reference(best.begin(),
                                                         best.begin() + std::min(best.size(), size_t(limit)));
                EXPECT_EQ(Groups(groups), reference);
                // A search for one address keeps too few rows for a window: one pass finds them.
                if (byEngine && (f == 0 || f == 2) && limit == 10) {
                    EXPECT_EQ(
                        statements.Text().contains(QString(candidate_filter_t::kSourceFunction) + "(j.src)"),
                        f == 0);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TrafficJournalOrders, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<journal_shape_t>& info) {
                             return info.param.name;
                         });

// Journals drawn at random, each from its own seed: groups of one row or of many, protocols and actions of
// many rows and of few (in two of three journals a protocol of very few rows at either end of the order),
// actions that change within a group, rows written late with older timestamps (as the sensor's alerts are),
// many rows of one second. Every order, limit and filter gives the plain grouping's groups, whatever windows
// the listing takes of them.
TEST(TrafficJournalGenerated, ListingsGiveThePlainGroupingsGroups) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto below = [&](int n) { return int(random() % unsigned(n)); };
        const int rows = 1500 + below(2000);
        const int groups = 20 + below(rows);
        const int protocols = 1 + below(seed % 2 ? 4 : 90);
        std::vector<journal_row_t> journal;
        int second = 0;
        for (int i = 0; i < rows; ++i) {
            second += below(4) == 0;
            // Small groups more often than large ones; a rare protocol now and then at either end.
            const int g = below(4) == 0 ? below(groups) : below(1 + below(groups));
            const int rare = seed % 3 ? below(97) : -1;
            const int protocol = rare == 0 ? 255 : rare == 1 ? 0 : 1 + g % protocols;
            const int late = below(40) == 0 ? below(600) : 0;
            journal.push_back({At(second - late), "10.7." + std::to_string(g % 250) + ":" + std::to_string(g),
                               "d" + std::to_string(g % 3), 10 + g % 4, protocol,
                               below(9) == 0 ? 1 << below(3) : 1 << (g % 3)});
        }
        ConnectedDatabase files(kRulesSql);
        InsertJournalRows(files.files.JournalPath(), journal);
        TrafficJournalStore listing(files.db.Rules(), 2000, sql_connection_t::kReadLimit, 64);
        listing.ConnectLog(Q(files.files.JournalPath()));
        const std::string middle = At(second / 2);
        for (const auto& [search, from, to, where] :
             std::vector<std::tuple<QString, QString, QString, std::string>>{
                 {"", "", "", "1 = 1"},
                 {"10.7.1", "", "", "(src LIKE '%10.7.1%' OR dst LIKE '%10.7.1%')"},
                 {"", Q(At(0)), Q(middle), "timestamp > '" + At(0) + "' AND timestamp < '" + middle + "'"}}) {
            for (const auto& [sort, order] : kOrders) {
                const std::vector<std::string> best =
                    ReferenceGroups(files.files.JournalPath(), where, order, 40);
                for (int limit : {1, 10, 40}) {
                    SCOPED_TRACE(where + ", sort " + std::to_string(sort) + ", limit " +
                                 std::to_string(limit));
                    QList<TrafficJournalValue> found;
                    ASSERT_TRUE(listing.GetTrafficJournalEvents(found, limit, -1, -1, search, from, to, "",
                                                                "", sort));
                    EXPECT_EQ(Groups(found),
                              std::vector<std::string>(best.begin(),
                                                       best.begin() + std::min(best.size(), size_t(limit))));
                }
            }
        }
    }
}

// A foreign journal of a value of its own in every row: more values than a listing keeps in hand before
// its window's rows are reached.
TEST(TrafficJournalForeign, MoreValuesThanAListingKeepsAreListedToo) {
    ConnectedDatabase files(kRulesSql);
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back({At(i / 10), "10.8." + std::to_string(i), "d", 10, i, 1});
    InsertJournalRows(files.files.JournalPath(), rows);
    TrafficJournalStore journal(files.db.Rules(), 2000, sql_connection_t::kReadLimit, 8192);
    journal.ConnectLog(Q(files.files.JournalPath()));
    for (const auto& [sort, order] : kOrders) {
        SCOPED_TRACE(sort);
        QList<TrafficJournalValue> found;
        ASSERT_TRUE(journal.GetTrafficJournalEvents(found, 20, -1, -1, "", "", "", "", "", sort));
        EXPECT_EQ(Groups(found), ReferenceGroups(files.files.JournalPath(), "1 = 1", order, 20));
    }
}

TEST_F(TrafficJournal, CountsEveryRowOfAGroupHoweverOld) {
    // Old groups of one row, a group of more rows than the listing's first look at the newest rows
    // takes, and new groups of one row.
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 3; ++i) rows.push_back({At(i), "old" + std::to_string(i), "x", 11, 6, 4});
    for (int i = 0; i < 19999; ++i) rows.push_back({At(10 + i / 100), "big", "x", 10, 6, 1});
    rows.push_back({At(250), "big", "x", 10, 6, 4});
    for (int i = 0; i < 3; ++i) rows.push_back({At(1000 + i), "new" + std::to_string(i), "x", 11, 6, 4});
    Insert(rows);
    const std::vector<std::string> expected = {
        "2024-05-01 10:16:42 new2>x r11 Блок x1 DROP p6", "2024-05-01 10:16:41 new1>x r11 Блок x1 DROP p6",
        "2024-05-01 10:16:40 new0>x r11 Блок x1 DROP p6", "2024-05-01 10:04:10 big>x r10 Веб x20000 DROP p6",
        "2024-05-01 10:00:02 old2>x r11 Блок x1 DROP p6", "2024-05-01 10:00:01 old1>x r11 Блок x1 DROP p6",
        "2024-05-01 10:00:00 old0>x r11 Блок x1 DROP p6",
    };
    // The newest rows hold the first four groups.
    EXPECT_EQ(Describe(List(4)), std::vector<std::string>(expected.begin(), expected.begin() + 4));
    // The old groups lie beyond them.
    EXPECT_EQ(Describe(List(10)), expected);
    EXPECT_EQ(Describe(List(10, "", "", "", "", "", 3)),
              std::vector<std::string>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(Describe(List(10, "", "", "", "", "Разрешает")),
              std::vector<std::string>{"2024-05-01 10:03:29 big>x r10 Веб x19999 ACCEPT p6"});
}

TEST_F(TrafficJournal, CountsAndTimes) {
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 150; ++i) rows.push_back({At(i), "s", "d", 10, 6, 1});
    rows.push_back({At(149), "s", "d", 10, 6, 4});   // a time seen twice is listed once
    rows.push_back({At(500), "s", "d", 10, 17, 1});  // another protocol of the same rule and addresses
    rows.push_back({At(600), "s", "other", 10, 6, 1});
    rows.push_back({At(700), "s", "d", 11, 6, 1});
    Insert(rows);

    QList<QString> times;
    ASSERT_TRUE(log.GetTimesEvent(10, "s", "d", times));
    ASSERT_EQ(times.size(), 100);
    EXPECT_EQ(times.front(), Q(At(500)));
    EXPECT_EQ(times[1], Q(At(149)));
    EXPECT_EQ(times.back(), Q(At(51)));
    QList<QString> none;
    ASSERT_TRUE(log.GetTimesEvent(12, "s", "d", none));
    EXPECT_TRUE(none.isEmpty());

    EXPECT_EQ(log.GetTrafficJournalSize(), 154);
    EXPECT_EQ(log.GetCountTrafficJournalEvents(""), 154);
    EXPECT_EQ(log.GetCountTrafficJournalEvents(Q(At(500))), 2);  // strictly later
    EXPECT_EQ(log.GetCountTrafficJournalEvents(Q(At(499))), 3);
    EXPECT_EQ(log.GetCountTrafficJournalEvents("2030-01-01 00:00:00"), 0);
}

TEST_F(TrafficJournal, TrimByCountKeepsTheNewestRows) {
    struct Case {
        int rows;
        int count;
        int left;
    };
    const std::vector<Case> cases = {
        {1500, 1000, 500}, {800, 1000, 1},  // no more rows than the count: only the newest stays
        {1000, 1000, 1},   {0, 1000, 0},         {10, 0, 10},
        {10, -5, 10},      {12001, 11000, 1001},  // over several chunks
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.rows) + " rows, count " + std::to_string(test.count));
        ConnectedDatabase fresh;
        TrafficJournalStore journal(fresh.db.Rules(), 2000);
        journal.ConnectLog(Q(fresh.files.JournalPath()));
        std::vector<journal_row_t> rows;
        for (int i = 0; i < test.rows; ++i) rows.push_back({At(i), "s", "d", 10, 6, 1});
        InsertJournalRows(fresh.files.JournalPath(), rows);
        ASSERT_TRUE(journal.ClearTrafficJournal(test.count));
        EXPECT_EQ(journal.GetTrafficJournalSize(), test.left);
        if (test.left > 0) {
            EXPECT_EQ(JournalScalar(fresh.files.JournalPath(), "SELECT min(id) FROM journal"),
                      std::to_string(test.rows - test.left + 1));
        }
    }
}

TEST_F(TrafficJournal, EachTrimmingChunkIsATransactionOfItsOwn) {
    // A row that cannot be deleted stops the trim in its second chunk: the first chunk stays deleted.
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 2 * TrafficJournalStore::kTrimChunkRows + 100; ++i)
        rows.push_back({At(0), "s", "d", 10, 6, 1});
    Insert(rows);
    const int stuck = TrafficJournalStore::kTrimChunkRows + 7;
    ExecJournal(c.files.JournalPath(),
                "CREATE TRIGGER keep BEFORE DELETE ON journal WHEN OLD.id = " + std::to_string(stuck) +
                    " BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    LogCapture capture;
    EXPECT_FALSE(log.ClearTrafficJournal(2 * TrafficJournalStore::kTrimChunkRows));
    EXPECT_EQ(Scalar("SELECT min(id) FROM journal"), std::to_string(TrafficJournalStore::kTrimChunkRows + 1));
    EXPECT_FALSE(log.ClearTrafficJournalBefore(Q(At(1))));
    EXPECT_EQ(Scalar("SELECT min(id) FROM journal"), std::to_string(TrafficJournalStore::kTrimChunkRows + 1));
    EXPECT_TRUE(capture.Text().contains("kept"));
}

TEST_F(TrafficJournal, TrimByAgeKeepsRowsUpToTheBound) {
    const std::vector<std::pair<QDateTime, int>> bounds = {
        {QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 86400},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0, 30)), 29},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0, 30)), 30},
        {QDateTime(QDate(2024, 3, 31), QTime(3, 30)), 3600},  // across a clock change: plain readings
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 0},
    };
    const std::vector<std::string> expected = {"2024-03-09 11:59:59", "2024-01-01 00:00:00",
                                               "2023-12-31 23:59:59", "2024-03-31 02:29:59",
                                               "2023-12-31 23:59:59"};
    for (size_t i = 0; i < bounds.size(); ++i) {
        EXPECT_EQ(TrafficJournalStore::AgeBound(bounds[i].first, bounds[i].second).toStdString(),
                  expected[i]);
    }

    // 86,401 seconds old stays, 86,402 goes; enough rows for several chunks.
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 11000; ++i) rows.push_back({"2024-03-09 11:59:58", "old", "d", 10, 6, 1});
    rows.push_back({"2024-03-09 11:59:59", "bound", "d", 10, 6, 1});
    rows.push_back({"2024-03-10 11:00:00", "new", "d", 10, 6, 1});
    rows.push_back({"2024-03-09 11:59:58", "old", "d", 10, 6, 1});  // written late: goes too
    Insert(rows);
    ASSERT_TRUE(
        log.ClearTrafficJournalBefore(TrafficJournalStore::AgeBound(bounds[0].first, bounds[0].second)));
    EXPECT_EQ(Scalar("SELECT group_concat(src) FROM journal"), "bound,new");
}

TEST_F(TrafficJournal, TrimByAgeAtTheCurrentTime) {
    const QDateTime now = QDateTime::currentDateTime();
    const auto ago = [&](int seconds) {
        return now.addSecs(-seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
    };
    Insert({{ago(7200), "two hours", "d", 10, 6, 1}, {ago(600), "ten minutes", "d", 10, 6, 1}});
    ASSERT_TRUE(log.ClearTrafficJournalByTime(-1));
    EXPECT_EQ(log.GetTrafficJournalSize(), 2);
    ASSERT_TRUE(log.ClearTrafficJournalByTime(3600));
    EXPECT_EQ(Scalar("SELECT group_concat(src) FROM journal"), "ten minutes");
}

TEST_F(TrafficJournal, FailuresAreReportedAndLogged) {
    LogCapture capture;
    TrafficJournalStore broken(c.db.Rules(), 2000);
    broken.ConnectLog(Q(c.files.ConfigPath()));  // a database without a journal table
    QList<TrafficJournalValue> groups;
    EXPECT_FALSE(broken.GetTrafficJournalEvents(groups, 10, -1, -1, "", "", "", "", "", -1));
    EXPECT_FALSE(broken.GetTrafficJournalEvents(groups, 10, -1, -1, "", "", "", "", "", 0));
    QList<QString> times;
    EXPECT_FALSE(broken.GetTimesEvent(10, "s", "d", times));
    EXPECT_EQ(broken.GetCountTrafficJournalEvents(""), -1);
    EXPECT_EQ(broken.GetTrafficJournalSize(), -1);
    EXPECT_FALSE(broken.ClearTrafficJournal(5));
    EXPECT_FALSE(broken.ClearTrafficJournalBefore("2030-01-01 00:00:00"));
    EXPECT_TRUE(capture.Text().contains("Error query: "));
    EXPECT_TRUE(capture.Text().contains("no such table: journal"));
}

// Rows without their rules' names are no answer: every listing fails, in any order and with any filter.
TEST_F(TrafficJournal, UnreadableRuleNamesFailTheListing) {
    Insert({{At(0), "s", "d", 10, 6, 1}});
    c.files.Exec("ALTER TABLE delobjs RENAME TO delobjs_gone");
    LogCapture capture;
    EXPECT_EQ(c.db.Rules().GetRuleAction(10), std::make_pair(QString("UNDEFINED"), QString("LOG")));
    for (const QString& name : {QString(), QString("Любой"), QString("Старое(удален)")}) {
        for (int sort : {-1, 0, 1, 3, 4, 5}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(sort));
            QList<TrafficJournalValue> groups;
            EXPECT_FALSE(log.GetTrafficJournalEvents(groups, 10, -1, -1, "", "", "", name, "", sort));
            EXPECT_TRUE(groups.isEmpty());
        }
    }
}

// A page of the journal that cannot be read, met after rows were read: the listing in every order and
// the times of a group fail rather than answer what was read before it.
TEST_F(TrafficJournal, AReadThatMeetsADamagedPageFailsRatherThanAnswerTheRowsBeforeIt) {
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({At(i), "10.0.0." + std::to_string(i % 5), "d", 10, 6, 1});
    Insert(rows);
    DamageLeafPage(c.files.JournalPath(), "journal");
    TrafficJournalStore damaged(c.db.Rules(), 2000);
    damaged.ConnectLog(Q(c.files.JournalPath()));
    LogCapture log;
    for (int sort : {-1, 0, 1, 3, 4, 5}) {
        SCOPED_TRACE(sort);
        QList<TrafficJournalValue> groups;
        EXPECT_FALSE(damaged.GetTrafficJournalEvents(groups, 10, -1, -1, "", "", "", "", "", sort));
        EXPECT_FALSE(damaged.GetTrafficJournalEvents(groups, 10, -1, -1, "10.0.0.1", "", "", "", "", sort));
        EXPECT_TRUE(groups.isEmpty());
    }
    QList<QString> times;
    EXPECT_FALSE(damaged.GetTimesEvent(10, "10.0.0.1", "d", times));
    EXPECT_TRUE(log.Text().contains("database disk image is malformed")) << log.Text().toStdString();
}

// The engine holds the journal's write lock (a long batch); the cleaner's trim waits for it with its
// connection held. The console's reads go on meanwhile.
TEST_F(TrafficJournal, ReadsGoOnWhileATrimWaitsForTheEnginesWriteLock) {
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({At(i), "10.0.0." + std::to_string(i % 3), "d", 10, 6, 1});
    Insert(rows);
    TrafficJournalStore patient(c.db.Rules(), 60000);
    patient.ConnectLog(Q(c.files.JournalPath()));
    sqlite3* engine = nullptr;
    ASSERT_EQ(sqlite3_open(c.files.JournalPath().c_str(), &engine), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(engine, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::atomic<pid_t> trimmer{0};
    std::future<bool> trimmed = std::async(std::launch::async, [&] {
        trimmer = gettid();
        return patient.ClearTrafficJournal(1000);
    });
    ASSERT_TRUE(ThreadSleepsInATimedWait(trimmer, std::chrono::seconds(30)))
        << "the trim never waited for the lock";

    QList<TrafficJournalValue> groups;
    EXPECT_TRUE(patient.GetTrafficJournalEvents(groups, 10, -1, -1, "", "", "", "", "", -1));
    EXPECT_EQ(groups.size(), 3);
    EXPECT_EQ(patient.GetCountTrafficJournalEvents(""), 3000);
    QList<QString> times;
    EXPECT_TRUE(patient.GetTimesEvent(10, "10.0.0.2", "d", times));
    EXPECT_EQ(times.size(), 100);
    EXPECT_EQ(trimmed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    sqlite3_exec(engine, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(engine);
    EXPECT_TRUE(trimmed.get());
    EXPECT_EQ(patient.GetTrafficJournalSize(), 2000);
}

// A read that a console waits for ends within its limit, even when that is too short for it.
TEST_F(TrafficJournal, AListingEndsWithinItsLimit) {
    std::vector<journal_row_t> rows;
    for (int i = 0; i < 20000; ++i) rows.push_back({At(i), "10.0." + std::to_string(i), "d", 10, 6, 1});
    Insert(rows);
    TrafficJournalStore hurried(c.db.Rules(), 2000, std::chrono::milliseconds(1));
    hurried.ConnectLog(Q(c.files.JournalPath()));
    QList<TrafficJournalValue> groups;
    EXPECT_FALSE(hurried.GetTrafficJournalEvents(groups, -1, -1, -1, "10.0", "", "", "", "", 0));
    EXPECT_EQ(List(-1, "10.0", "", "", "", "", 0).size(), 20000);
}

}  // namespace
