/*
 * Runs ConfigurationTransfer's Export and Import against a real database through the PageTest
 * fixture. Snapshot reduces the stored configuration to sorted text lines without ids, so a
 * configuration can be compared before and after an export and import cycle. The tests check
 * several things: an import replaces the whole configuration at once; it writes one audit event,
 * code 19, with rule and book counts; and it creates the rules marker through the MarkerRecorder
 * after the commit. A failed import leaves no change, audit row or marker. The reserved books 0
 * and 1 keep their ids.
 */
#include "configuration_transfer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fs_wrapper.h"
#include "page_test.h"
#include "reference_item_types.h"
#include "st_settings.h"

namespace {

// A configuration as a user sees it, without ids: every named book with its members (inline items by
// value, named books by name), every rule with the names of the books it uses, and the network mode.
class Snapshot {
  public:
    // Holds only a reference, so the connection must outlive the snapshot.
    explicit Snapshot(DbConnection& db) : db_(db) {}

    // Produces one line per root book of item types 0 to 2, one per rule and one for the mode,
    // sorted so that storage order does not matter. Failed reads are recorded by EXPECT_TRUE and
    // still yield lines.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        for (int itemtype = 0; itemtype <= 2; ++itemtype) {
            QList<ReferenceBookValue> books;
            EXPECT_TRUE(db_.RefBooks().GetRootRefBooks(books, QString(), itemtype));
            for (const ReferenceBookValue& book : books) {
                lines.push_back(std::to_string(itemtype) + " book " + book.name.toStdString() + " = " +
                                book.value.toStdString() + Members(book.id, 0));
            }
        }
        QList<AdvancedRuleValue> rules;
        EXPECT_TRUE(db_.Rules().GetRules(QString(), -1, -1, rules));
        for (const AdvancedRuleValue& rule : rules) {
            std::string line = "rule " + rule.name.toStdString() + " " + rule.action.toStdString() +
                               (rule.enabled ? " on" : " off") + " mode " + std::to_string(rule.fwmode) +
                               " type " + std::to_string(rule.fwtype) + " order " +
                               std::to_string(rule.order);
            // Book names within each of the four lists are sorted, so the order in which links
            // were stored is not compared.
            for (const auto* list : {&rule.src, &rule.dst, &rule.protocols, &rule.timetables}) {
                std::vector<std::string> names;
                for (const ReferenceBookValue& book : *list) names.push_back(book.name.toStdString());
                std::sort(names.begin(), names.end());
                line += " [";
                for (const std::string& name : names) line += name + ",";
                line += "]";
            }
            lines.push_back(line);
        }
        // This default stays if GetNetMode fails.
        NetModeType mode = kNetModePublic;
        EXPECT_TRUE(db_.Settings().GetNetMode(mode));
        lines.push_back("mode " + std::to_string(int(mode)));
        std::sort(lines.begin(), lines.end());
        return lines;
    }

  private:
    // Content members are marked "+" and exceptions "-". A visible member is a named book and
    // shows as "@name", because its own members appear on its own line. An inline item shows
    // name=value followed by its members in parentheses. Past depth 4 every member is written as a
    // reference, which bounds the recursion.
    std::string Members(int id, int depth) {
        QList<ReferenceBookValue> content, exceptions;
        EXPECT_TRUE(db_.RefBooks().GetRefBookMembers(id, content, exceptions));
        std::string text;
        for (const auto& [sign, members] :
             {std::make_pair("+", &content), std::make_pair("-", &exceptions)}) {
            std::vector<std::string> items;
            for (const ReferenceBookValue& member : *members) {
                items.push_back(member.visible || depth > 4
                                    ? std::string("@") + member.name.toStdString()
                                    : member.name.toStdString() + "=" + member.value.toStdString() +
                                          Members(member.id, depth + 1));
            }
            std::sort(items.begin(), items.end());
            for (const std::string& item : items) text += std::string(" ") + sign + item;
        }
        // Root lines get no parentheses, so they read "name = value +a -b".
        return depth == 0 ? text : "(" + text + " )";
    }

    DbConnection& db_;
};

class Transfer : public PageTest {
  protected:
    // Members are initialized in declaration order, so fs is built before transfer takes it.
    Transfer()
        : transfer(c.db.Rules(), c.db.RefBooks(), c.db.Configuration(), c.db.Settings(), c.db.Audit(), fs),
          admin(Account("admin", 1)) {}

    // Adds a root book, or an inline item when visible is false; the returned id is expected to be
    // non-negative.
    int Book(const QString& name, const QString& value, int itemtype, bool visible = true) {
        ReferenceBookValue book;
        book.name = name;
        book.value = value;
        book.itemtype = itemtype;
        book.visible = visible;
        const int id = c.db.RefBooks().AddRefBook(book, true);
        EXPECT_GE(id, 0);
        return id;
    }
    int Item(int book, const QString& value, int itemtype, bool excluded = false) {
        return NamedItem(book, value, value, itemtype, excluded);
    }
    // An inline item is an invisible book, linked into its parent by the included or excluded link
    // type of its item type.
    int NamedItem(int book, const QString& name, const QString& value, int itemtype, bool excluded = false) {
        const int id = Book(name, value, itemtype, false);
        EXPECT_TRUE(c.db.Rules().AddLink(book, id,
                                         excluded ? ExcludedLinkType(itemtype) : IncludedLinkType(itemtype)));
        return id;
    }
    // Rule lists take only ids, and each id becomes a ReferenceBookValue carrying just that id.
    // Ids 0 and 1 are the reserved books.
    int Rule(const QString& name, const QString& action, int fwmode, int fwtype, std::vector<int> src,
             std::vector<int> dst, std::vector<int> protocols, std::vector<int> timetables,
             bool enabled = true, int order = 0) {
        AdvancedRuleValue rule;
        rule.name = name;
        rule.action = action;
        rule.fwmode = fwmode;
        rule.fwtype = fwtype;
        rule.enabled = enabled;
        rule.order = order;
        const std::pair<std::vector<int>*, QList<ReferenceBookValue>*> lists[] = {
            {&src, &rule.src},
            {&dst, &rule.dst},
            {&protocols, &rule.protocols},
            {&timetables, &rule.timetables}};
        for (const auto& [ids, books] : lists) {
            for (int id : *ids) {
                ReferenceBookValue book;
                book.id = id;
                books->append(book);
            }
        }
        const int id = c.db.Rules().AddRule(rule);
        EXPECT_GT(id, 0);
        return id;
    }

    // Nested books (also in a circle), inline items with members of their own, exclusions, command
    // masks, timetables, rules of every mode, action and kind, and the reserved books in use; items of
    // every kind, also protocols that the display text does not name and values that it shows otherwise.
    void BuildRichConfiguration() {
        // Named books carry the text the console shows for them.
        const int office = Book("Офис", "10.0.0.0/8 Исключения: 10.1.1.1", kItemAddresses);
        const int servers = Book("Серверы", "192.168.1.10-192.168.1.20", kItemAddresses);
        const int dmz = Book("DMZ", "DMZ", kItemAddresses);
        Item(office, "10.0.0.0/8", kItemAddresses);
        Item(office, "10.1.1.1", kItemAddresses, true);
        Item(servers, "192.168.1.10-192.168.1.20", kItemAddresses);
        // An inline item with an empty value that holds members of its own.
        const int group = Item(servers, "", kItemAddresses);
        Item(group, "fd00::1", kItemAddresses);
        Item(group, "host.example", kItemAddresses, true);
        // office includes servers, servers excludes dmz, and dmz includes office, forming a circle
        // of named books; dmz also includes reserved book 0.
        EXPECT_TRUE(c.db.Rules().AddLink(office, servers, kLinkAddressesIncluded));
        EXPECT_TRUE(c.db.Rules().AddLink(servers, dmz, kLinkAddressesExcluded));
        EXPECT_TRUE(c.db.Rules().AddLink(dmz, office, kLinkAddressesIncluded));
        EXPECT_TRUE(c.db.Rules().AddLink(dmz, 0, kLinkAddressesIncluded));

        const int web = Book("Веб", "Web[3]", kItemProtocols);
        Item(web, "TCP.any:80[2]", kItemProtocols);
        Item(web, "TCP.any:443", kItemProtocols);
        Item(web, "UDP.53:53", kItemProtocols, true);
        const int ping = Book("Пинг", "ICMP", kItemProtocols);
        Item(ping, "ICMP", kItemProtocols);
        const int mail = Book("Почта", "TCP.1024-65535:25[1032]", kItemProtocols);
        Item(mail, "TCP.1024-65535:25[1032]", kItemProtocols);
        EXPECT_TRUE(c.db.Rules().AddLink(mail, web, kLinkProtocolsIncluded));

        const int day = Book("Днём", "1,2,3,4,5 09:00-18:00", kItemTimetables);
        Item(day, "1,2,3,4,5 09:00-18:00", kItemTimetables);
        Item(day, "3 12:00-13:00", kItemTimetables, true);
        NamedItem(day, "обед", "", kItemTimetables, true);

        // These items have a name that differs from their value's display text or is empty, or a
        // value that is empty or lower case.
        const int other = Book("Прочее", "", kItemProtocols);
        NamedItem(other, "GRE", "GRE.any:any", kItemProtocols);
        NamedItem(other, "", "ANY.any:80", kItemProtocols);
        NamedItem(other, "почта", "tcp.any:25[8]", kItemProtocols);
        NamedItem(other, "эхо", "ICMP.any:any", kItemProtocols, true);
        NamedItem(other, "пусто", "", kItemProtocols, true);
        NamedItem(office, "шлюз", "", kItemAddresses, true);
        NamedItem(office, "", "fd00::/8", kItemAddresses);

        // The rules cover fwmode 0 to 2, fwtypes 1 and 2, enabled and disabled states, and
        // reserved books 0 and 1.
        Rule("Офис в веб", "ACCEPT", 0, 2, {office}, {1}, {web}, {day}, true, 1);
        Rule("Пинг серверов", "LOG", 1, 2, {servers, dmz}, {office}, {ping}, {}, false, 2);
        Rule("Почта", "DROP", 2, 1, {}, {servers}, {mail, web}, {}, true, 0);
        Rule("Туннели", "ACCEPT", 0, 2, {office}, {}, {other}, {}, true, 4);
        Rule("Скрыть порт", "DROP", 1, 2, {1}, {0}, {ping}, {}, true, 3);
        // Changes the action of the mode-0 default rule (fwtype 4) and sets the network mode to 2.
        // The import remakes default rules, so it must be seen to undo the first change and
        // restore the second.
        c.files.Exec(
            "UPDATE rules SET action = 'ACCEPT' WHERE fwtype = 4 AND fwmode = 0;"
            "UPDATE settings SET value = '2' WHERE name = 'net_mode'");
    }

    // Collects the first field of each audit row since the mark, which is its event code,
    // separated by spaces.
    std::string Audit(int mark) {
        std::string codes;
        for (const std::string& row : AuditSince(mark)) codes += row.substr(0, row.find(' ')) + " ";
        return codes;
    }

    // Records the marker paths created. Tests can make creation fail or run a callback at that
    // moment.
    MarkerRecorder fs;
    ConfigurationTransfer transfer;
    net_protocol::UserValue admin;
};

TEST_F(Transfer, ARichConfigurationComesBackAsItWas) {
    BuildRichConfiguration();
    Snapshot snapshot(c.db);
    std::vector<std::string> before = snapshot.Take();
    QByteArray text;
    QString error;
    ASSERT_TRUE(transfer.Export(text, error)) << error.toStdString();
    // The highest rule id before the import, used to show that every imported rule gets a new id.
    const int lastRule = std::stoi(c.files.Scalar("SELECT max(id) FROM rules"));

    // Whatever is stored when the file comes back is replaced.
    c.files.Exec(
        "DELETE FROM links WHERE linktype < 64; UPDATE settings SET value = '0' WHERE name = 'net_mode'");
    Book("Лишний", "", kItemAddresses);
    const int mark = AuditMark();
    ASSERT_TRUE(transfer.Import(admin, text, error)) << error.toStdString();

    // The default rules are the product's own and come back as shipped.
    const std::string defaultRule = "rule Действие по умолчанию ";
    // Default rules are made anew by the import, so the expected ACCEPT for mode 0 becomes DROP; 6
    // is the length of "ACCEPT".
    for (std::string& line : before) {
        if (line.rfind(defaultRule + "ACCEPT on mode 0 ", 0) == 0)
            line.replace(defaultRule.size(), 6, "DROP");
    }
    std::sort(before.begin(), before.end());
    EXPECT_EQ(snapshot.Take(), before);

    // The reserved books keep their ids; every rule is new, and the old ids keep their journal names.
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(book, ', ') FROM (SELECT id || ' ' || name AS book FROM "
                             "referencebook WHERE id < 2 ORDER BY id)"),
              "0 Мой компьютер, 1 Другие компьютеры");
    // The rule that used reserved book 1 still reaches id 1 through a type 64 link.
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM links WHERE linktype = 64 AND dst = 1 AND src IN "
                             "(SELECT id FROM rules WHERE name = 'Скрыть порт')"),
              "1");
    EXPECT_EQ(c.files.Scalar("SELECT min(id) > " + std::to_string(lastRule) + " FROM rules"), "1");
    // The old rule id now resolves to its old name with a "(удален)" suffix.
    EXPECT_EQ(c.db.Rules().GetRuleAction(lastRule).first, "Скрыть порт(удален)");
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM referencebook WHERE name = 'Лишний'"), "0");

    // Ten books are counted: the eight named ones plus reserved books 0 and 1. Five rules are
    // counted, without the default ones.
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"19 " + std::to_string(admin.id) +
                                                         " Система Правил: 5, справочников: 10"});
    EXPECT_EQ(fs.markers, QStringList{st::Settings::rulesMarkerPath_});

    // The same file again gives the same configuration.
    ASSERT_TRUE(transfer.Import(admin, text, error));
    EXPECT_EQ(snapshot.Take(), before);
}

// However many rules a file holds, its import is one audit row with its counts: a row per rule
// would push every earlier record out of a journal kept to its size.
TEST_F(Transfer, TheMarkerAndOneEventWithTheCountsFollowTheCommit) {
    // A thousand rules without ids, all of fwtype 2.
    QJsonArray rules;
    for (int i = 1; i <= 1000; ++i) {
        rules.append(QJsonObject{{"Name", "Новое " + QString::number(i)}, {"FilterType", 2}, {"Action", 2}});
    }
    const QJsonObject book{{"Id", 5}, {"Name", "Офис"}, {"Value", "10.0.0.0/8"}, {"Visible", true}};
    const QByteArray file =
        QJsonDocument(QJsonObject{{"Addresses", QJsonArray{book}}, {"Rules", rules}, {"Mode", 1}}).toJson();
    std::string seen;
    // Counts the stored rules at the moment the marker is made; seeing all 1000 shows that the
    // commit came first.
    fs.onMarker = [&] { seen = c.files.Scalar("SELECT count(*) FROM rules WHERE fwtype = 2"); };
    const int mark = AuditMark();
    QString error;
    ASSERT_TRUE(transfer.Import(admin, file, error));
    EXPECT_EQ(seen, "1000");
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{"19 " + std::to_string(admin.id) +
                                                         " Система Правил: 1000, справочников: 1"});
    EXPECT_EQ(Setting("net_mode"), "1");

    // The system imports too: its event carries user -1. A marker that cannot be made is reported.
    fs.succeed = false;
    const int second = AuditMark();
    EXPECT_FALSE(transfer.Import(net_protocol::UserValue(), file, error));
    EXPECT_EQ(error, "File not created");
    EXPECT_EQ(AuditSince(second), std::vector<std::string>{"19 -1 Система Правил: 1000, справочников: 1"});
}

TEST_F(Transfer, AFileThatFailsAnywhereLeavesTheOldConfigurationAndNoTrace) {
    BuildRichConfiguration();
    Snapshot snapshot(c.db);
    const std::vector<std::string> before = snapshot.Take();
    QByteArray good;
    QString error;
    ASSERT_TRUE(transfer.Export(good, error));
    // A rule that the database refuses, half-way through the file's rules.
    c.files.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON rules WHEN NEW.name = 'Пинг серверов' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QByteArray broken = good;
    // Puts the undefined book 999 into the first non-empty SourceAddressIds list. The pattern
    // matches the indented layout that the export writes.
    broken.replace("\"SourceAddressIds\": [\n", "\"SourceAddressIds\": [\n 999,\n");
    ASSERT_NE(broken, good);
    struct Case {
        const char* name;
        QByteArray text;
        QString error;
    };
    const std::vector<Case> cases = {
        {"a broken reference", broken, ""},
        {"a store that fails half-way", good, "Internal error."},
        {"not an object", "[]", "Empty json"},
        {"empty", "", "Empty json"},
        {"an object that repeats a key", R"({"Rules": [], "Rules": {}})", "Empty json"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        EXPECT_FALSE(transfer.Import(admin, k.text, error));
        // The message for the broken reference is not compared.
        if (!k.error.isEmpty()) {
            EXPECT_EQ(error, k.error);
        }
        EXPECT_EQ(snapshot.Take(), before);
        EXPECT_EQ(Audit(mark), "");
        EXPECT_TRUE(fs.markers.isEmpty());
    }
}

TEST_F(Transfer, ReservedBooksKeepTheirIdsWhereverTheFileHasThem) {
    // The reserved "Другие компьютеры" appears under id 40 and is still recognised. The inline
    // item with Id 0 is not taken for book 0.
    const QByteArray file = R"({
        "Addresses": [
            {"Id": 7, "Name": "Офис", "Value": "", "Visible": true,
             "Content": [{"Id": 0, "Name": "10.0.0.1", "Value": "10.0.0.1", "Visible": false}]},
            {"Id": 40, "Name": "Другие компьютеры", "Value": "Другие компьютеры", "Visible": true}],
        "Rules": [{"Name": "Скрыть", "FilterType": 2, "Action": 1, "Mode": 2,
                   "SourceAddressIds": [40], "DestinationAddressIds": [7]}]})";
    QString error;
    ASSERT_TRUE(transfer.Import(admin, file, error)) << error.toStdString();
    // The file's "Другие компьютеры" is stored as id 1; "Мой компьютер", missing from it, is made anew.
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(book, ', ') FROM (SELECT id || ' ' || name AS book FROM "
                             "referencebook WHERE visible = 1 ORDER BY id)"),
              "0 Мой компьютер, 1 Другие компьютеры, " +
                  c.files.Scalar("SELECT max(id) FROM referencebook WHERE "
                                 "name = 'Офис'") +
                  " Офис");
    // The rule's one type 64 link ends at id 1, which is the file's book 40.
    EXPECT_EQ(c.files.Scalar("SELECT dst FROM links WHERE linktype = 64"), "1");
}

TEST_F(Transfer, AnExportFailsRatherThanWriteAPartialFile) {
    // Without the rules table the export fails, and text must stay "old", showing that the output
    // is only set on success.
    c.files.Exec("DROP TABLE rules");
    QByteArray text = "old";
    QString error;
    EXPECT_FALSE(transfer.Export(text, error));
    EXPECT_EQ(error, "Internal error.");
    EXPECT_EQ(text, "old");
}

TEST_F(Transfer, TwoImportsAtOnceNeverInterleave) {
    // Builds a file of 30 rules whose names start with the given prefix.
    auto file = [](const QString& prefix) {
        QJsonArray rules;
        for (int i = 0; i < 30; ++i) {
            rules.append(
                QJsonObject{{"Name", prefix + QString::number(i)}, {"FilterType", 2}, {"Action", 1}});
        }
        return QJsonDocument(QJsonObject{{"Rules", rules}}).toJson();
    };
    const int mark = AuditMark();
    bool first = false, second = false;
    // Each thread has its own ConfigurationTransfer over the same database and marker recorder.
    std::thread a([&] {
        QString error;
        first = ConfigurationTransfer(c.db.Rules(), c.db.RefBooks(), c.db.Configuration(), c.db.Settings(),
                                      c.db.Audit(), fs)
                    .Import(admin, file("a"), error);
    });
    std::thread b([&] {
        QString error;
        second = ConfigurationTransfer(c.db.Rules(), c.db.RefBooks(), c.db.Configuration(), c.db.Settings(),
                                       c.db.Audit(), fs)
                     .Import(admin, file("b"), error);
    });
    a.join();
    b.join();
    EXPECT_TRUE(first && second);
    // The later import replaced the earlier one whole, and each registered its own event.
    const std::string names =
        c.files.Scalar("SELECT group_concat(substr(name, 1, 1), '') FROM rules WHERE fwtype = 2");
    // Every first letter matches, so the stored rules come from one import only.
    EXPECT_TRUE(names == std::string(30, 'a') || names == std::string(30, 'b')) << names;
    // Each event counts 30 rules and no books.
    const std::string event = "19 " + std::to_string(admin.id) + " Система Правил: 30, справочников: 0";
    EXPECT_EQ(AuditSince(mark), (std::vector<std::string>{event, event}));
}

}  // namespace
