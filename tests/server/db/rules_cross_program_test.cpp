// The engine compiles what this layer stores: rules added and edited here are read back by the
// engine's own readers and compiled by its compiler, in another process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "connected_database.h"
#include "reference_item_types.h"

namespace {

// The "@" lines of the engine's reader for one network mode; of the compiled lines ("@ipv4") only
// those that log for rule `ruleId`.
std::string EngineView(const ConnectedDatabase& c, int fwmode, int ruleId) {
    QProcess reader;
    reader.start(PW_ENGINE_RULE_READER, {Q(c.files.ConfigPath()), QString::number(fwmode)});
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n'))
        if (line.startsWith('@') &&
            (!line.startsWith("@ipv4") || line.contains(QString("--nflog-prefix %1.").arg(ruleId))))
            lines.append(line);
    return lines.join('\n').toStdString();
}

ReferenceBookValue Stored(DbConnection& db, const QString& name, const QString& value, int itemtype,
                          bool visible) {
    ReferenceBookValue item;
    item.name = name;
    item.value = value;
    item.itemtype = itemtype;
    item.visible = visible;
    item.id = db.RefBooks().AddRefBook(item, false);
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
    ASSERT_TRUE(db.Rules().AddLink(office.id, network.id, IncludedLinkType(kItemAddresses)));
    ASSERT_TRUE(db.Rules().AddLink(office.id, printer.id, ExcludedLinkType(kItemAddresses)));
    const ReferenceBookValue https = Stored(db, "", "TCP.any:443", kItemProtocols, false);
    const ReferenceBookValue hours = Stored(db, "Рабочее время", "", kItemTimetables, true);
    const ReferenceBookValue weekdays =
        Stored(db, "08:00-17:00 по Пн, Ср, Пт", "08:00-17:00 по Пн, Ср, Пт", kItemTimetables, false);
    ASSERT_TRUE(db.Rules().AddLink(hours.id, weekdays.id, IncludedLinkType(kItemTimetables)));

    AdvancedRuleValue rule;
    rule.action = "ACCEPT";
    rule.name = "Веб из офиса";
    rule.enabled = true;
    rule.fwmode = kNetModePrivate;
    rule.fwtype = 2;
    rule.order = 1;
    rule.src = {office};
    ReferenceBookValue thisComputer;  // the reserved book, as the console links it
    thisComputer.id = 0;
    rule.dst = {thisComputer};
    rule.protocols = {https};
    rule.timetables = {hours};
    const int id = db.Rules().AddRule(rule);
    ASSERT_GT(id, 3);
    AdvancedRuleValue disabled = rule;
    disabled.enabled = false;
    ASSERT_GT(db.Rules().AddRule(disabled), id);
    AdvancedRuleValue otherMode = rule;
    otherMode.fwmode = kNetModePublic;
    ASSERT_GT(db.Rules().AddRule(otherMode), id);

    // The text with the ids written in for %1 rule, %2 office, %3 its network, %4 the printer left out,
    // %5 https, %6 hours, %7 weekdays.
    const auto expect = [&](const char* text) {
        QString filled = QString::fromUtf8(text);
        const int ids[] = {id, office.id, network.id, printer.id, https.id, hours.id, weekdays.id};
        for (int i = 0; i < 7; ++i) filled.replace('%' + QString::number(i + 1), QString::number(ids[i]));
        return filled.toStdString();
    };
    EXPECT_EQ(
        EngineView(c, kNetModePrivate, id),
        expect(
            "@rule %1 ACCEPT 2\n"
            "@item 64 %2 |Офис|1\n"
            "@member 1 %3 10.0.0.0/24\n"
            "@member 2 %4 10.0.0.5\n"
            "@item 128 0 Мой компьютер|Мой компьютер|1\n"
            "@item 256 %5 TCP.any:443||0\n"
            "@item 512 %6 |Рабочее время|1\n"
            "@member 16 %7 08:00-17:00 по Пн, Ср, Пт\n"
            "@rule 2 DROP 4\n"  // the shipped default action of the mode comes last
            "@ipv4 -A INPUT  -s 10.0.0.0/24 -m iprange ! --src-range 10.0.0.5 -m addrtype --dst-type LOCAL"
            " -m time --kerneltz --weekdays Mon,Wed,Fri --timestart 08:00 --timestop 17:00 -p tcp -m tcp"
            " --sport 1:65535 --dport 443:443 -j NFLOG --nflog-group 0 --nflog-prefix %1.1\n"
            "@ipv4 -A OUTPUT  -s 10.0.0.0/24 -m iprange ! --src-range 10.0.0.5 -m addrtype --dst-type LOCAL"
            " -m time --kerneltz --weekdays Mon,Wed,Fri --timestart 08:00 --timestop 17:00 -p tcp -m tcp"
            " --sport 1:65535 --dport 443:443 -j NFLOG --nflog-group 0 --nflog-prefix %1.1"));

    // An edit is what the engine reads and compiles next.
    rule.id = id;
    rule.action = "DROP";
    rule.src.clear();
    rule.timetables.clear();
    ASSERT_TRUE(db.Rules().EditRule(rule));
    EXPECT_EQ(
        EngineView(c, kNetModePrivate, id),
        expect("@rule %1 DROP 2\n"
               "@item 128 0 Мой компьютер|Мой компьютер|1\n"
               "@item 256 %5 TCP.any:443||0\n"
               "@rule 2 DROP 4\n"
               "@ipv4 -A INPUT -m addrtype --dst-type LOCAL -p tcp -m tcp --sport 1:65535 --dport 443:443"
               " -j NFLOG --nflog-group 0 --nflog-prefix %1.4\n"
               "@ipv4 -A OUTPUT -m addrtype --dst-type LOCAL -p tcp -m tcp --sport 1:65535 --dport 443:443"
               " -j NFLOG --nflog-group 0 --nflog-prefix %1.4"));
    QString name;
    ASSERT_TRUE(db.Rules().DeleteRule(id, name));
    EXPECT_EQ(EngineView(c, kNetModePrivate, id), "@rule 2 DROP 4");
}

}  // namespace
