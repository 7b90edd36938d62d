// The engine compiles what this layer stores: rules added and edited here are read back by the
// engine's own readers, in another process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "connected_database.h"
#include "reference_item_types.h"

namespace {

// The "@" lines of the engine's reader for one network mode.
QStringList EngineView(const ConnectedDatabase& c, int fwmode) {
    QProcess reader;
    reader.start(PW_ENGINE_RULE_READER, {Q(c.files.ConfigPath()), QString::number(fwmode)});
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n'))
        if (line.startsWith('@')) lines.append(line);
    return lines;
}

ReferenceBookValue Stored(DbConnection& db, const QString& name, const QString& value, int itemtype,
                          bool visible) {
    ReferenceBookValue item;
    item.name = name;
    item.value = value;
    item.itemtype = itemtype;
    item.visible = visible;
    item.id = db.AddRefBook(item, false);
    EXPECT_GE(item.id, 0);
    return item;
}

TEST(RulesCrossProgram, TheEngineReadsTheRulesAndItemsStoredHere) {
    ConnectedDatabase c;
    DbConnection& db = c.db;
    // An address book with an included and an excluded member, a protocol item and a timetable book.
    const ReferenceBookValue office = Stored(db, "Офис", "", kItemAddresses, true);
    const ReferenceBookValue network = Stored(db, "", "10.0.0.0/24", kItemAddresses, false);
    const ReferenceBookValue printer = Stored(db, "", "10.0.0.5", kItemAddresses, false);
    ASSERT_TRUE(db.AddLink(office.id, network.id, IncludedLinkType(kItemAddresses)));
    ASSERT_TRUE(db.AddLink(office.id, printer.id, ExcludedLinkType(kItemAddresses)));
    const ReferenceBookValue https = Stored(db, "", "TCP.any:443", kItemProtocols, false);
    const ReferenceBookValue hours = Stored(db, "Рабочее время", "", kItemTimetables, true);
    const ReferenceBookValue weekdays = Stored(db, "", "1,2,3,4,5 09:00-18:00", kItemTimetables, false);
    ASSERT_TRUE(db.AddLink(hours.id, weekdays.id, IncludedLinkType(kItemTimetables)));

    AdvancedRuleValue rule;
    rule.action = "ACCEPT";
    rule.name = "Веб из офиса";
    rule.enabled = true;
    rule.fwmode = kNetModePrivate;
    rule.fwtype = 2;
    rule.order = 1;
    rule.src = {office};
    rule.dst = {Stored(db, "Мой", "Мой компьютер", kItemAddresses, false)};
    rule.protocols = {https};
    rule.timetables = {hours};
    const int id = db.AddRule(rule);
    ASSERT_GT(id, 3);
    AdvancedRuleValue disabled = rule;
    disabled.enabled = false;
    ASSERT_GT(db.AddRule(disabled), id);
    AdvancedRuleValue otherMode = rule;
    otherMode.fwmode = kNetModePublic;
    ASSERT_GT(db.AddRule(otherMode), id);

    const auto n = [](int value) { return QString::number(value); };
    const QStringList expected = {
        "@rule " + n(id) + " ACCEPT 2",
        "@item 64 " + n(office.id) + " |Офис|1",
        "@member 1 " + n(network.id) + " 10.0.0.0/24",
        "@member 2 " + n(printer.id) + " 10.0.0.5",
        "@item 128 " + n(rule.dst[0].id) + " Мой компьютер|Мой|0",
        "@item 256 " + n(https.id) + " TCP.any:443||0",
        "@item 512 " + n(hours.id) + " |Рабочее время|1",
        "@member 16 " + n(weekdays.id) + " 1,2,3,4,5 09:00-18:00",
        "@rule 2 DROP 4",  // the shipped default action of the mode comes last
    };
    EXPECT_EQ(EngineView(c, kNetModePrivate), expected);

    // An edit is what the engine reads next.
    rule.id = id;
    rule.action = "DROP";
    rule.src.clear();
    rule.timetables.clear();
    ASSERT_TRUE(db.EditRule(rule));
    EXPECT_EQ(EngineView(c, kNetModePrivate), (QStringList{
                                                  "@rule " + n(id) + " DROP 2",
                                                  "@item 128 " + n(rule.dst[0].id) + " Мой компьютер|Мой|0",
                                                  "@item 256 " + n(https.id) + " TCP.any:443||0",
                                                  "@rule 2 DROP 4",
                                              }));
    QString name;
    ASSERT_TRUE(db.DeleteRule(id, name));
    EXPECT_EQ(EngineView(c, kNetModePrivate), QStringList{"@rule 2 DROP 4"});
}

}  // namespace
