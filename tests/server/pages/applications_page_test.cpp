/*
 * Tests the netstat parser and the "applications" page, which runs one fixed netstat pipeline and
 * answers with its IPv4 sockets grouped by program. Parser cases feed text after two heading lines
 * to netstat_parser::Parse and flatten the resulting name-keyed map with Listed. Page cases set
 * the output of the shared process fake from DispatchedPageTest, call Serve, and check the JSON
 * answer, the commands run and the audit rows.
 */
#include "application_info_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatched_page_test.h"
#include "netstat_parser.h"

namespace {

// What "netstat -wnteuap | awk '{$2=$3=""; print $0}'" prints: the queue columns blanked.
const QString kHeadings = QStringLiteral(
    "Active   (servers and established)\n"
    "Proto   Local Address Foreign Address State User Inode PID/Program name\n");

// "name: pid protocol src dst, ...; next name: ..." in the parser's order.
std::string Listed(const QMap<QString, QList<AppInfo>>& apps) {
    // Builds a flat string so that a whole map compares in one EXPECT_EQ; names follow the map's
    // key order.
    std::string text;
    for (auto app = apps.cbegin(); app != apps.cend(); ++app) {
        if (!text.empty()) text += "; ";
        text += app.key().toStdString() + ":";
        for (const AppInfo& socket : app.value()) {
            // Every socket must carry the name it is filed under.
            EXPECT_EQ(socket.name, app.key());
            text += " " +
                    (socket.pid + " " + socket.protocol + " " + socket.src + " " + socket.dst).toStdString() +
                    ",";
        }
        // Drops the trailing comma; a name with no sockets would lose its colon instead.
        text.pop_back();
    }
    return text;
}

TEST(NetstatParser, ListsTheIpV4SocketsOfEachProgram) {
    // Each case has a label for the trace, the socket lines, and the expected Listed text.
    struct Case {
        std::string name;
        QString lines;  // after the two headings
        std::string apps;
    };
    // Cases pin down the parser's rules: the program name ends at the first blank (so "my prog"
    // gives "my"), tcp6, udp6, raw and short or non-numeric lines are dropped, "-" owners are
    // skipped, and of the four names in the siblings case only "RAVLO" survives.
    const std::vector<Case> cases = {
        {"nothing", "", ""},
        {"a listening socket of all addresses", "tcp   0.0.0.0:22 0.0.0.0:* LISTEN 0 21834 812/sshd\n",
         "sshd: 812 TCP 0.0.0.0:22 0.0.0.0:*"},
        {"TCP and UDP of one program, in line order",
         "udp   10.0.2.15:5353 0.0.0.0:* 1000 51300 2001/firefox-esr\n"
         "tcp   10.0.2.15:41234 93.184.216.34:443 ESTABLISHED 1000 51230 2001/firefox-esr\n",
         "firefox-esr: 2001 UDP 10.0.2.15:5353 0.0.0.0:*, 2001 TCP 10.0.2.15:41234 93.184.216.34:443"},
        {"a program column with a user after the name",
         "tcp   10.0.2.15:22 10.0.2.2:53124 ESTABLISHED 0 40112 1234/sshd: ab@pts/0\n",
         "sshd: 1234 TCP 10.0.2.15:22 10.0.2.2:53124"},
        {"a program column cut short by netstat",
         "tcp   10.0.2.15:22 10.0.2.2:53125 ESTABLISHED 0 40113 14876/sshd: ab@pts/\n",
         "sshd: 14876 TCP 10.0.2.15:22 10.0.2.2:53125"},
        {"a program column with a path after the name",
         "tcp   0.0.0.0:22 0.0.0.0:* LISTEN 0 21834 812/sshd: /usr/sbin/sshd -D [listener]\n",
         "sshd: 812 TCP 0.0.0.0:22 0.0.0.0:*"},
        {"a name with a blank ends at the blank", "udp   127.0.0.1:323 0.0.0.0:* 0 18211 655/my prog\n",
         "my: 655 UDP 127.0.0.1:323 0.0.0.0:*"},
        {"a socket of no known program", "tcp   127.0.0.1:631 0.0.0.0:* LISTEN 0 19990 -\n", ""},
        {"IPv6, raw and short lines",
         "tcp6   :::22 :::* LISTEN 0 21836 812/sshd\n"
         "udp6   ::1:323 :::* 0 18212 655/chronyd\n"
         "raw   0.0.0.0:1 0.0.0.0:* 7 0 22000 700/ping\n"
         "tcp   0.0.0.0:22\n"
         "tcp   localhost:22 0.0.0.0:* LISTEN 0 1 5/named\n",
         ""},
        {"programs of this system and its siblings",
         "tcp   0.0.0.0:1 0.0.0.0:* LISTEN 0 1 10/ravlo-net\n"
         "tcp   0.0.0.0:2 0.0.0.0:* LISTEN 0 2 11/x_ve_zorid\n"
         "tcp   0.0.0.0:3 0.0.0.0:* LISTEN 0 3 12/norvelclient2\n"
         "tcp   0.0.0.0:4 0.0.0.0:* LISTEN 0 4 13/RAVLO\n",
         "RAVLO: 13 TCP 0.0.0.0:4 0.0.0.0:*"},
        {"names in ascending order, capitals first",
         "tcp   0.0.0.0:1 0.0.0.0:* LISTEN 0 1 30/zeta\n"
         "tcp   0.0.0.0:2 0.0.0.0:* LISTEN 0 2 31/alpha\n"
         "tcp   0.0.0.0:3 0.0.0.0:* LISTEN 0 3 32/Beta\n",
         "Beta: 32 TCP 0.0.0.0:3 0.0.0.0:*; alpha: 31 TCP 0.0.0.0:2 0.0.0.0:*; zeta: 30 TCP 0.0.0.0:1 "
         "0.0.0.0:*"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The headings are prepended so that the first two lines the parser skips are never socket
        // lines.
        EXPECT_EQ(Listed(netstat_parser::Parse(kHeadings + test.lines)), test.apps);
    }
    // Empty input, with no headings at all, also gives an empty map.
    EXPECT_EQ(Listed(netstat_parser::Parse("")), "");
    // The first two lines are headings whatever they hold.
    EXPECT_EQ(Listed(netstat_parser::Parse("tcp   0.0.0.0:1 0.0.0.0:* LISTEN 0 1 30/zeta\n\n")), "");
}

TEST(NetstatParser, IpV4IsWhatInetAtonAccepts) {
    for (const char* yes : {"10.0.0.1", "0.0.0.0", "127.1", "0x7f.1"})
        EXPECT_TRUE(netstat_parser::IsIpV4(yes)) << yes;
    for (const char* no : {"", "*", "::1", "256.1.1.1", "localhost"})
        EXPECT_FALSE(netstat_parser::IsIpV4(no)) << no;
}

class ApplicationsPageTest : public DispatchedPageTest {};

// Three lines in, two programs out: apps come back sorted by name (dhclient before sshd) while
// each program's connections keep line order.
TEST_F(ApplicationsPageTest, ListRunsTheFixedCommandAndGroupsTheSocketsByProgram) {
    process->output = kHeadings +
                      "tcp   0.0.0.0:22 0.0.0.0:* LISTEN 0 21834 812/sshd\n"
                      "udp   0.0.0.0:68 0.0.0.0:* 0 17810 640/dhclient\n"
                      "tcp   10.0.2.15:22 10.0.2.2:53124 ESTABLISHED 0 40112 1234/sshd: ab@pts/0\n";
    // The unknown "ignored" parameter changes nothing, and 4 is the access level passed to Serve.
    const QJsonObject answer = Serve("applications", "list", {{"ignored", true}}, 4);
    EXPECT_EQ(
        answer,
        QJsonObject(
            {{"success", true},
             {"apps", QJsonArray{QJsonObject{{"name", "dhclient"},
                                             {"connections", QJsonArray{QJsonObject{{"pid", "640"},
                                                                                    {"protocol", "UDP"},
                                                                                    {"src", "0.0.0.0:68"},
                                                                                    {"dst", "0.0.0.0:*"}}}}},
                                 QJsonObject{{"name", "sshd"},
                                             {"connections",
                                              QJsonArray{QJsonObject{{"pid", "812"},
                                                                     {"protocol", "TCP"},
                                                                     {"src", "0.0.0.0:22"},
                                                                     {"dst", "0.0.0.0:*"}},
                                                         QJsonObject{{"pid", "1234"},
                                                                     {"protocol", "TCP"},
                                                                     {"src", "10.0.2.15:22"},
                                                                     {"dst", "10.0.2.2:53124"}}}}}}}}));
    // The pipeline runs exactly once and exactly as written.
    EXPECT_EQ(process->commands,
              std::vector<QByteArray>({"netstat -wnteuap | awk '{$2=$3=\"\"; print $0}'"}));
    // Listing writes no audit rows.
    EXPECT_TRUE(AuditRows().empty());
}

TEST_F(ApplicationsPageTest, NothingUsableIsAnEmptyListAndAFailureIsAnInternalError) {
    // With no output at all the answer is still a success with an empty list.
    EXPECT_EQ(Serve("applications", "list", {}), QJsonObject({{"success", true}, {"apps", QJsonArray()}}));
    process->output = kHeadings;
    EXPECT_EQ(Serve("applications", "list", {}), QJsonObject({{"success", true}, {"apps", QJsonArray()}}));
    process->fail = true;
    // A failed command hides its details behind a generic message.
    EXPECT_EQ(Serve("applications", "list", {}), Failure("Internal error."));
}

TEST_F(ApplicationsPageTest, OnlyListIsServed) {
    // Actions are matched case-sensitively, so "LIST" is refused.
    EXPECT_EQ(Serve("applications", "LIST", {}), Failure("Query is wrong: LIST"));
    // At level 2 the permission check answers before the action is looked at.
    EXPECT_EQ(Serve("applications", "LIST", {}, 2), Failure("Permission denied"));
    ApplicationInfoPage page(process);
    // Calling exec directly shows an empty action is reported as missing.
    EXPECT_EQ(page.exec({}, "", {}), Failure("Wrong request. Not exists 'action'."));
    EXPECT_EQ(page.exec({}, "LIST", {}), Failure("Query is wrong: LIST"));
    // None of the refused requests ran a command.
    EXPECT_TRUE(process->commands.empty());
}

}  // namespace
