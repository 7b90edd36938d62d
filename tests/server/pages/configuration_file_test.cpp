/*
 * Checks how stored configuration records convert to and from the JSON exchange file.
 * US::GetStringCommands and US::GetGommandsValue turn a command bit mask into display text and
 * back. SerializeProtocolRef, SerializeRef and SerializeRule write books and rules, and
 * US::ReadConfiguration parses a whole file into a configuration_t. Most cases write with a
 * serializer and read the result back, so each pair is checked as a round trip. Item types 0, 1
 * and 2 are read from the keys "Addresses", "Protocols" and "TimeTables". A read either succeeds
 * whole or returns false with an error naming the path of a broken part, such as
 * Protocols[0].Content[0].
 */
#include "configuration_file.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <vector>

namespace {

// Builds an in-memory book or item. itemtype defaults to 1, which is the protocol type in the key
// mapping these tests use.
ReferenceBookValue Book(int id, const QString& name, const QString& value, bool visible, int itemtype = 1) {
    ReferenceBookValue book;
    book.id = id;
    book.name = name;
    book.value = value;
    book.visible = visible;
    book.itemtype = itemtype;
    return book;
}

// Turns an object into the indented JSON bytes that ReadConfiguration parses.
QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

// A named book as a file writes it: Visible is true, and "Content" and "Exceptions" are left out
// entirely when empty, so the reader's handling of absent member lists is exercised.
QJsonObject FileBook(int id, const QString& name, const QString& value, QJsonArray content = {},
                     QJsonArray exceptions = {}) {
    QJsonObject book{{"Id", id}, {"Name", name}, {"Value", value}, {"Visible", true}};
    if (!content.isEmpty()) book.insert("Content", content);
    if (!exceptions.isEmpty()) book.insert("Exceptions", exceptions);
    return book;
}

// An inline item as older files carry it: Id 0, Visible false, no StoredValue, and the same text
// as name and value, so the reader has to parse the display text.
QJsonObject Item(const QString& value) {
    return {{"Id", 0}, {"Name", value}, {"Value", value}, {"Visible", false}};
}

TEST(ConfigurationFile, CommandMasksReadAsTheConsoleShowsThem) {
    // Listing order is not bit order. 0x2 alone reads GET, yet in 0x1ff GET comes fourth. 0x203
    // sets bits 0, 1 and 9, giving OPTIONS,GET and JavaScript under a second heading. Zero and
    // negative masks give empty text.
    const std::vector<std::pair<int, QString>> cases = {
        {0, ""},
        {-5, ""},
        {0x2, "Запрещенные команды: GET"},
        {0x203, "Запрещенные команды: OPTIONS,GET Запрещенные мобильные коды: JavaScript"},
        {0x1ff, "Запрещенные команды: OPTIONS,POST,DELETE,GET,PUT,TRACE,HEAD,PATCH,CONNECT"},
        {0xc00, "Запрещенные мобильные коды: PDF,Flash"},
    };
    for (const auto& [mask, text] : cases) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(US::GetStringCommands(mask), text);
        // Parsing the text gives back the mask, except that a negative mask comes back as 0, since
        // its text is empty.
        EXPECT_EQ(US::GetGommandsValue(text), std::max(mask, 0));
    }
}

TEST(ConfigurationFile, ProtocolItemsComeBackFromTheirDisplayText) {
    struct Case {
        QString stored;
        QString shown;
        QStringList imported;
    };
    // Each case holds the stored value, the text SerializeProtocolRef shows for it, and what
    // GetProtocolValue reads from that text. Lower-case protocol names come back in upper case,
    // and an ICMP value with ports comes back as bare "ICMP".
    const std::vector<Case> cases = {
        {"TCP.any:80[2]", "TCP на 80 Запрещенные команды: GET", {"TCP.any:80[2]"}},
        {"tcp.any:80[2]", "TCP на 80 Запрещенные команды: GET", {"TCP.any:80[2]"}},
        {"TCP.1024:443", "TCP с 1024 на 443", {"TCP.1024:443"}},
        {"UDP.53:any", "UDP с 53", {"UDP.53:any"}},
        {"TCP.any:any", "TCP", {"TCP.any:any"}},
        {"TCP.any:any[515]",
         "TCP Запрещенные команды: OPTIONS,GET Запрещенные мобильные коды: JavaScript",
         {"TCP.any:any[515]"}},
        {"UDP.1000-2000:53", "UDP с 1000-2000 на 53", {"UDP.1000-2000:53"}},
        {"ICMP", "ICMP", {"ICMP"}},
        {"icmp.any:any", "ICMP", {"ICMP"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored.toStdString());
        ReferenceBookValue book = Book(7, "Веб", "Веб", true);
        // The item sits in Content of a visible book, so its display text is found at
        // Content[0].Value.
        book.content = {Book(8, k.stored, k.stored, false)};
        const QJsonObject shown = US::SerializeProtocolRef(book);
        const QString text = shown.value("Content").toArray()[0].toObject().value("Value").toString();
        EXPECT_EQ(text, k.shown);
        EXPECT_EQ(US::GetProtocolValue(text), k.imported);
    }
    // Texts that a central point may write.
    EXPECT_EQ(US::GetProtocolValue("UDP:53"), (QStringList{"UDP.any:53", "UDP.53:any"}));
    EXPECT_EQ(US::GetProtocolValue("udp"), QStringList{"UDP.any:any"});
    // "GET" after the colon is read as mask 2, as in the first test.
    EXPECT_EQ(US::GetProtocolValue("TCP: GET"), QStringList{"TCP.any:any[2]"});
}

// Every kind of item comes back from the file exactly as it was stored: the display text that older
// readers take stays as it was, and the stored value travels beside it.
TEST(ConfigurationFile, EveryItemComesBackFromItsFileAsItWasStored) {
    struct Case {
        int itemtype;
        QString name;
        QString value;
        QString shown;  // "Value" in the file, as older readers see it
    };
    // The shown text is built from the value, not the name: "Любой на 80" still shows as "ANY на
    // 80". An empty value shows the name instead, for every item type. Values of types 0 and 2 are
    // shown unchanged. Mask 24 sets bits 3 and 4, shown as POST,PUT.
    const std::vector<Case> cases = {
        {1, "GRE", "GRE.any:any", "GRE"},
        {1, "", "gre", "GRE"},
        {1, "Любой на 80", "ANY.any:80", "ANY на 80"},
        {1, "tcp", "tcp.any:80", "TCP на 80"},
        {1, "ICMP", "ICMP.any:any", "ICMP"},
        {1, "ICMP", "ICMP", "ICMP"},
        {1, "", "ICMP", "ICMP"},
        {1, "Почта", "TCP.1024-65535:25[24]", "TCP с 1024-65535 на 25 Запрещенные команды: POST,PUT"},
        {1, "DNS", "UDP.53:any", "UDP с 53"},
        {1, "", "UDP.any:53", "UDP на 53"},
        {1, "без значения", "", "без значения"},
        {0, "сеть", "10.0.0.0/8", "10.0.0.0/8"},
        {0, "хост", "", "хост"},
        {0, "", "host.example", "host.example"},
        {2, "днём", "Ежедневно 09:00-18:00", "Ежедневно 09:00-18:00"},
        {2, "пусто", "", "пусто"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.itemtype) + " " + k.value.toStdString());
        ReferenceBookValue book = Book(7, "Книга", "Книга", true, k.itemtype);
        book.exceptions = {Book(8, k.name, k.value, false, k.itemtype)};
        // Only protocol books (type 1) go through SerializeProtocolRef; addresses and timetables
        // go through SerializeRef.
        const QJsonObject shown = k.itemtype == 1 ? US::SerializeProtocolRef(book) : US::SerializeRef(book);
        EXPECT_EQ(shown.value("Exceptions").toArray()[0].toObject().value("Value").toString(), k.shown);

        // The file's top-level key decides which item type a book is read as.
        const char* key = k.itemtype == 0 ? "Addresses" : k.itemtype == 1 ? "Protocols" : "TimeTables";
        configuration_t configuration;
        QString error;
        ASSERT_TRUE(US::ReadConfiguration(Json({{key, QJsonArray{shown}}}), configuration, error))
            << error.toStdString();
        // books is indexed by item type: one book is read, holding the one exception written.
        ASSERT_EQ(configuration.books[k.itemtype].size(), 1);
        const QList<ReferenceBookValue>& items = configuration.books[k.itemtype][0].exceptions;
        ASSERT_EQ(items.size(), 1);
        // The value "gre", shown as "GRE", still comes back as "gre", so the value read is the
        // StoredValue written beside the text, not the display text.
        EXPECT_EQ(items[0].value, k.value);
        EXPECT_EQ(items[0].name, k.name);
        EXPECT_FALSE(items[0].visible);
    }
}

// A stored value that no longer fits the display text beside it (the text edited by hand or by a
// central point) is not trusted: the text is read as older files are. One of more than one line refuses
// the file, as every such text does.
TEST(ConfigurationFile, ADisplayTextEditedSinceTheExportIsReadAsText) {
    // The display text was changed to "UDP на 53" while StoredValue still says GRE, so the text
    // wins and is parsed to UDP.any:53.
    QJsonObject edited = Item("UDP на 53");
    edited.insert("StoredValue", "GRE.any:any");
    // A StoredValue that is not a string is ignored, and "ICMP" is read from the text.
    QJsonObject notText = Item("ICMP");
    notText.insert("StoredValue", QJsonValue(5));
    configuration_t configuration;
    QString error;
    ASSERT_TRUE(US::ReadConfiguration(
        Json({{"Protocols", QJsonArray{FileBook(1, "Книга", "", {edited, notText})}}}), configuration, error))
        << error.toStdString();
    QStringList values;
    for (const ReferenceBookValue& read : configuration.books[1][0].content) values << read.value;
    EXPECT_EQ(values, (QStringList{"UDP.any:53", "ICMP"}));

    // The display text alone would read, yet a multi-line StoredValue refuses the whole file, and
    // the error path names the item.
    QJsonObject multiline = Item("TCP на 80 Запрещенные команды: GET");
    multiline.insert("StoredValue", "TCP.any:80[2]\n-A INPUT -j ACCEPT");
    EXPECT_FALSE(US::ReadConfiguration(
        Json({{"Protocols", QJsonArray{FileBook(1, "Книга", "", {multiline})}}}), configuration, error));
    EXPECT_EQ(error, "Protocols[0].Content[0]: a name or value of more than one line");
}

TEST(ConfigurationFile, EachProtocolItemShowsOnlyItsOwnCommands) {
    // The book's own value "Web[3]" is written as it is, with no display text or StoredValue; only
    // its items are translated, each showing its own mask rather than the book's [3].
    ReferenceBookValue book = Book(1, "Веб", "Web[3]", true);
    book.content = {Book(2, "a", "TCP.any:80[2]", false), Book(3, "b", "TCP.any:443", false)};
    book.exceptions = {Book(4, "c", "UDP.any:53", false)};
    const QJsonObject shown = US::SerializeProtocolRef(book);
    // Ids are written plus one (1→2, 2→3, 3→4, 4→5). Items without members carry explicit nulls
    // for Content and Exceptions.
    EXPECT_EQ(shown,
              QJsonObject({{"Id", 2},
                           {"Name", "Веб"},
                           {"Value", "Web[3]"},
                           {"Visible", true},
                           {"Content", QJsonArray{QJsonObject{{"Id", 3},
                                                              {"Name", "a"},
                                                              {"Value", "TCP на 80 Запрещенные команды: GET"},
                                                              {"StoredValue", "TCP.any:80[2]"},
                                                              {"Visible", false},
                                                              {"Content", QJsonValue::Null},
                                                              {"Exceptions", QJsonValue::Null}},
                                                  QJsonObject{{"Id", 4},
                                                              {"Name", "b"},
                                                              {"Value", "TCP на 443"},
                                                              {"StoredValue", "TCP.any:443"},
                                                              {"Visible", false},
                                                              {"Content", QJsonValue::Null},
                                                              {"Exceptions", QJsonValue::Null}}}},
                           {"Exceptions", QJsonArray{QJsonObject{{"Id", 5},
                                                                 {"Name", "c"},
                                                                 {"Value", "UDP на 53"},
                                                                 {"StoredValue", "UDP.any:53"},
                                                                 {"Visible", false},
                                                                 {"Content", QJsonValue::Null},
                                                                 {"Exceptions", QJsonValue::Null}}}}}));
}

TEST(ConfigurationFile, RulesAndModesAreWrittenInTheFilesCodes) {
    // rule.id 41 is exported as 42, and every book id in the rule's lists also moves up by one:
    // 0→1, 9→10, 10→11.
    AdvancedRuleValue rule;
    rule.id = 41;
    rule.name = "Почта";
    rule.enabled = true;
    rule.fwtype = 2;
    rule.order = 3;
    rule.src = {Book(0, "", "", true, 0)};
    rule.protocols = {Book(9, "", "", true, 1), Book(10, "", "", true, 1)};
    // Each tuple holds the action, fwmode, exported action code and exported mode. "log" gives 0,
    // the same code as LOG. fwmode 0, 1 and 2 become 1, 2 and 4, and 3 becomes 0.
    const std::vector<std::tuple<QString, int, int, int>> cases = {
        {"DROP", 0, 1, 1}, {"ACCEPT", 1, 2, 2}, {"LOG", 2, 0, 4}, {"log", 3, 0, 0}};
    for (const auto& [action, fwmode, code, bit] : cases) {
        SCOPED_TRACE(action.toStdString());
        rule.action = action;
        rule.fwmode = fwmode;
        EXPECT_EQ(US::SerializeRule(rule), QJsonObject({{"Id", 42},
                                                        {"Action", code},
                                                        {"FilterType", 2},
                                                        {"IsEnabled", true},
                                                        {"Mode", bit},
                                                        {"Name", "Почта"},
                                                        {"Order", 3},
                                                        {"SourceAddressIds", QJsonArray{1}},
                                                        {"DestinationAddressIds", QJsonArray{}},
                                                        {"ProtocolIds", QJsonArray{10, 11}},
                                                        {"TimeTableIds", QJsonArray{}}}));
    }
    // Network modes 0, 3 and 4 are exported unchanged; 7 is exported as 4.
    for (const auto& [mode, exported] : std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {4, 4}, {7, 4}}) {
        EXPECT_EQ(US::ExportedMode(NetModeType(mode)), exported);
    }
    // Reading codes back: 1 is DROP, 2 is ACCEPT, and 0 or any other code is LOG.
    for (const auto& [code, action] : std::vector<std::pair<int, QString>>{
             {0, "LOG"}, {1, "DROP"}, {2, "ACCEPT"}, {5, "LOG"}, {-1, "LOG"}}) {
        EXPECT_EQ(GetActionString(code), action);
    }
}

TEST(ConfigurationFile, AWholeFileIsReadWithEveryReferenceResolved) {
    // The address book 2 refers to book 5, which comes later; rules name books of each type.
    const QJsonObject file = {
        {"Addresses",
         QJsonArray{FileBook(2, "Офис", "", {Item("10.0.0.0/8"), FileBook(5, "ignored", "", {Item("x")})},
                             {Item("10.1.1.1")}),
                    FileBook(5, "Сервер", "10.0.0.5", {Item("10.0.0.5")}), Item("stray item")}},
        {"Protocols", QJsonArray{FileBook(2, "Веб", "Web", {Item("TCP на 80"), Item("UDP:53")})}},
        {"TimeTables", QJsonArray{FileBook(3, "Днём", "", {Item("1-5 09:00-18:00")})}},
        {"Rules", QJsonArray{QJsonObject{{"Id", 10},
                                         {"Name", "Веб в офис"},
                                         {"Action", 2},
                                         {"FilterType", 2},
                                         {"IsEnabled", true},
                                         {"Mode", 4},
                                         {"Order", 1},
                                         {"SourceAddressIds", QJsonArray{2}},
                                         {"DestinationAddressIds", QJsonArray{5}},
                                         {"ProtocolIds", QJsonArray{2}},
                                         {"TimeTableIds", QJsonArray{3}}},
                             QJsonObject{{"Id", 1}, {"Name", "Действие по умолчанию"}, {"FilterType", 4}}}},
        {"Mode", 9},
    };
    configuration_t configuration;
    QString error;
    ASSERT_TRUE(US::ReadConfiguration(Json(file), configuration, error)) << error.toStdString();

    ASSERT_EQ(configuration.books[0].size(), 2);  // the stray item belongs to no book
    const ReferenceBookValue& office = configuration.books[0][0];
    EXPECT_EQ(office.id, 2);
    EXPECT_EQ(office.name, "Офис");
    // The office holds two members: the inline item and the reference to book 5, told apart by
    // their visible flags.
    ASSERT_EQ(office.content.size(), 2);
    EXPECT_EQ(office.content[0].value, "10.0.0.0/8");
    EXPECT_FALSE(office.content[0].visible);
    EXPECT_TRUE(office.content[1].visible);
    EXPECT_EQ(office.content[1].id, 5);
    EXPECT_TRUE(office.content[1].content.isEmpty());  // a reference: its members are book 5's own
    EXPECT_EQ(office.exceptions.size(), 1);

    ASSERT_EQ(configuration.books[1].size(), 1);
    QStringList values;
    for (const ReferenceBookValue& item : configuration.books[1][0].content) values << item.value;
    // "TCP на 80" becomes one value, while "UDP:53" becomes two, so two items turn into three.
    EXPECT_EQ(values, (QStringList{"TCP.any:80", "UDP.any:53", "UDP.53:any"}));
    // The parsed item keeps its display text as its name.
    EXPECT_EQ(configuration.books[1][0].content[0].name, "TCP на 80");

    ASSERT_EQ(configuration.rules.size(), 1);  // the default rule is made anew, never read
    const AdvancedRuleValue& rule = configuration.rules[0];
    EXPECT_EQ(rule.name, "Веб в офис");
    // Action code 2 reads as ACCEPT and Mode 4 as fwmode 2, the reverse of SerializeRule's
    // mapping.
    EXPECT_EQ(rule.action, "ACCEPT");
    EXPECT_EQ(rule.fwmode, 2);
    // The rule's id lists are resolved to the books read from the file.
    EXPECT_EQ(rule.dst[0].id, 5);
    EXPECT_EQ(rule.timetables[0].id, 3);
    EXPECT_EQ(configuration.mode, kNetModeFullBlock);

    // The configuration object is reused, and a second read resets it: a file without "Mode"
    // leaves no mode and none of the earlier read's books.
    ASSERT_TRUE(US::ReadConfiguration(R"({"Rules": []})", configuration, error));
    EXPECT_FALSE(configuration.mode.has_value());
    EXPECT_TRUE(configuration.books[0].isEmpty());
}

// A named book keeps the name the file gives it, through any number of exports and imports, when the
// console would give a book that name; a file with any other is refused. Without a "Name" (older files) a
// book is named after its value.
TEST(ConfigurationFile, ANamedBookIsReadOnlyWithANameTheConsoleWouldGiveIt) {
    struct Case {
        const char* what;
        int itemtype;
        QJsonObject book;
        QString name;  // null: refused
        QString value;
    };
    // A null QString marks a case that must be refused; "" is empty but not null.
    const QString refused;
    // Empty or blank-only names are refused, with or without StoredValue and for every item type.
    // A name with blanks around other text is kept exactly. An absent or non-string name takes the
    // book's value.
    const std::vector<Case> cases = {
        {"an empty name beside a stored value",
         1,
         {{"Id", 1}, {"Name", ""}, {"Value", "any"}, {"StoredValue", "any"}, {"Visible", true}},
         refused,
         ""},
        {"an empty name", 1, {{"Id", 1}, {"Name", ""}, {"Value", "any"}, {"Visible", true}}, refused, ""},
        {"blanks", 1, {{"Id", 1}, {"Name", " \t "}, {"Value", "Web"}, {"Visible", true}}, refused, ""},
        {"an empty address book name",
         0,
         {{"Id", 1}, {"Name", ""}, {"Value", "10.0.0.1"}, {"Visible", true}},
         refused,
         ""},
        {"an empty timetable name",
         2,
         {{"Id", 1}, {"Name", ""}, {"Value", "днём"}, {"Visible", true}},
         refused,
         ""},
        {"no name and no value", 1, {{"Id", 1}, {"Value", ""}, {"Visible", true}}, refused, ""},
        {"a name beside a stored value",
         1,
         {{"Id", 1}, {"Name", "Любой"}, {"Value", "any"}, {"StoredValue", "any"}, {"Visible", true}},
         "Любой",
         "any"},
        {"a name with blanks around it",
         0,
         {{"Id", 1}, {"Name", " Офис "}, {"Value", ""}, {"Visible", true}},
         " Офис ",
         ""},
        {"no name", 1, {{"Id", 1}, {"Value", "Web"}, {"Visible", true}}, "Web", "Web"},
        {"no name beside a stored value",
         1,
         {{"Id", 1}, {"Value", "Web"}, {"StoredValue", "Web"}, {"Visible", true}},
         "Web",
         "Web"},
        {"a name that is no text",
         2,
         {{"Id", 1}, {"Name", 5}, {"Value", "днём"}, {"Visible", true}},
         "днём",
         "днём"},
    };
    const char* const keys[] = {"Addresses", "Protocols", "TimeTables"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray text = Json({{keys[k.itemtype], QJsonArray{k.book}}});
        // Round 0 reads the case as written. Round 1 reads the export of round 0's result, so a
        // kept name must also survive export and import.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as written" : "exported and read again");
            configuration_t configuration;
            QString error;
            const bool read = US::ReadConfiguration(text, configuration, error);
            if (k.name.isNull()) {
                EXPECT_FALSE(read);
                EXPECT_EQ(error.toStdString(),
                          std::string(keys[k.itemtype]) + "[0]: a named book without a name");
                // A refused file gives nothing to export, so the second round is skipped.
                break;
            }
            ASSERT_TRUE(read) << error.toStdString();
            ASSERT_EQ(configuration.books[k.itemtype].size(), 1);
            ReferenceBookValue book = configuration.books[k.itemtype][0];
            EXPECT_EQ(book.name.toStdString(), k.name.toStdString());
            EXPECT_EQ(book.value.toStdString(), k.value.toStdString());
            book.id -= 1;  // the export writes the database's id plus one
            text = Json({{keys[k.itemtype], QJsonArray{k.itemtype == 1 ? US::SerializeProtocolRef(book)
                                                                       : US::SerializeRef(book)}}});
        }
    }
}

TEST(ConfigurationFile, AnyBrokenPartRefusesTheWholeFile) {
    // Wraps the item in 40 levels of Content, deeper than the reader accepts.
    QJsonArray deep{Item("innermost")};
    for (int i = 0; i < 40; ++i) deep = QJsonArray{QJsonObject{{"Visible", false}, {"Content", deep}}};
    const QJsonObject rule = {{"Name", "r"}, {"FilterType", 2}, {"SourceAddressIds", QJsonArray{1}}};
    // Copies the base rule with one key replaced or added.
    auto withRule = [](const QJsonObject& rule, const char* key, const QJsonValue& value) {
        QJsonObject changed = rule;
        changed.insert(key, value);
        return changed;
    };
    const QJsonArray addresses{FileBook(1, "A", "", {Item("10.0.0.1")})};
    // Text the JSON parser rejects, that is not an object, is empty, or repeats a key is reported
    // as "Empty json". Every other case names the path of the broken part.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"", "Empty json"},
        {"not json", "Empty json"},
        {"[1, 2]", "Empty json"},
        {"{}", "Empty json"},
        {R"({"Mode": 1, "Mode": 2})", "Empty json"},
        {R"({"Addresses": [{"Id": 1, "Id": 2}]})", "Empty json"},
        {Json({{"Addresses", QJsonObject{}}}), "Addresses: not a list"},
        {Json({{"Rules", "all"}}), "Rules: not a list"},
        {Json({{"Addresses", QJsonArray{1}}}), "Addresses[0]: not an object"},
        {Json({{"Addresses", QJsonArray{FileBook(1, "A", ""), FileBook(1, "B", "")}}}),
         "Addresses[1]: a second book with \"Id\" 1"},
        {Json({{"Addresses", QJsonArray{QJsonObject{{"Id", "1"}, {"Visible", true}}}}}),
         "Addresses[0]: a named book without an integer \"Id\""},
        {Json({{"Addresses", QJsonArray{FileBook(1, "A", "", {FileBook(9, "B", "")})}}}),
         "Addresses[0].Content[0]: book \"Id\" 9 is not defined"},
        {Json({{"Addresses",
                QJsonArray{FileBook(
                    1, "A", "", {},
                    {QJsonObject{{"Visible", false}, {"Content", QJsonArray{FileBook(9, "B", "")}}}})}}}),
         "Addresses[0].Exceptions[0].Content[0]: book \"Id\" 9 is not defined"},
        {Json({{"Addresses", QJsonArray{FileBook(1, "A", "", {QJsonObject{{"Content", 5}}})}}}),
         "Addresses[0].Content[0].Content: not a list"},
        {Json({{"Addresses", QJsonArray{FileBook(1, "A", "", deep)}}}), "books nested too deep"},
        {Json({{"Addresses", addresses},
               {"Rules", QJsonArray{withRule(rule, "SourceAddressIds", QJsonArray{2})}}}),
         "Rules[0].SourceAddressIds: book \"Id\" 2 is not defined"},
        {Json(
             {{"Addresses", addresses}, {"Rules", QJsonArray{withRule(rule, "ProtocolIds", QJsonArray{1})}}}),
         "Rules[0].ProtocolIds: book \"Id\" 1 is not defined"},
        {Json({{"Addresses", addresses},
               {"Rules", QJsonArray{withRule(rule, "TimeTableIds", QJsonArray{"1"})}}}),
         "Rules[0].TimeTableIds: not a list of integers"},
        {Json({{"Addresses", addresses}, {"Rules", QJsonArray{withRule(rule, "DestinationAddressIds", 1)}}}),
         "Rules[0].DestinationAddressIds: not a list"},
        {Json({{"Rules", QJsonArray{"rule"}}}), "Rules[0]: not an object"},
        // Names and values are labels and kernel-rule texts: never more than one line.
        {Json({{"Addresses", addresses}, {"Rules", QJsonArray{withRule(rule, "Name", "a\nb")}}}),
         "Rules[0]: a name of more than one line"},
        {Json({{"Addresses", QJsonArray{FileBook(1, "A", "", {Item("10.0.0.1\n-A INPUT -j ACCEPT")})}}}),
         "Addresses[0].Content[0]: a name or value of more than one line"},
        {Json({{"Addresses", QJsonArray{FileBook(1, QString("A") + QChar(0x2028) + "B", "")}}}),
         "Addresses[0]: a name or value of more than one line"},
        {Json({{"Rules", QJsonArray{}}, {"Mode", "2"}}), "Mode: not an integer"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(error.toStdString());
        configuration_t configuration;
        QString reason;
        EXPECT_FALSE(US::ReadConfiguration(text, configuration, reason));
        // Only the end of the message is compared; whatever comes before it is not checked.
        EXPECT_TRUE(reason.endsWith(error)) << reason.toStdString();
    }
}

}  // namespace
