/*
 * Builds a fixture that sends page requests through the request dispatcher and its page registry.
 * PageDatabase opens fresh copies of the configuration and traffic-journal databases. The fixture
 * gives each handler the registry builds its own fs and process objects. Serve makes a user from a
 * role and waits for the answer, and AuditRows reads the audit table back as text lines.
 */
#include "dispatched_page_test.h"

#include <sys/stat.h>

#include <QJsonDocument>
#include <sstream>

#include "journal_rows.h"
#include "request_broker.h"

PageDatabase::PageDatabase() : trafficJournal(config.Rules()) {
    config.Connect(QString::fromStdString(files.ConfigPath()));
    trafficJournal.ConnectLog(QString::fromStdString(files.JournalPath()));
}

void PageDatabase::ExecJournal(const std::string& sql) const {
    ::ExecJournal(files.JournalPath(), sql);
}

DispatchedPageTest::DispatchedPageTest()
    : audit(db.config.Audit()),
      fs(std::make_shared<FolderFs>(folder.Path())),
      process(std::make_shared<CannedProcess>()),
      dispatcher(db.config, db.trafficJournal, [this](const QString& page, const page_tools_t& tools) {
          // Copies the tools so that only fs and process are replaced, for every page the
          // dispatcher builds.
          page_tools_t standIns = tools;
          standIns.fs = fs;
          standIns.process = process;
          return RequestBroker::GetHandler(page, standIns);
      }) {
    // mkdir makes one level at a time, so the parent folder is created first.
    mkdir((folder / "opt").c_str(), 0755);
    mkdir((folder / "opt/ve_zorid").c_str(), 0755);
}

QJsonObject DispatchedPageTest::Serve(const QString& page, const QString& action, const QJsonObject& data,
                                      int role) {
    net_protocol::UserValue user;
    // For example, role 1 gives id 41 and the login "user1".
    user.id = 40 + role;
    user.login = "user" + QString::number(role);
    user.role = role;
    return dispatcher.Serve(user, {"session", page, action, QJsonDocument(data).toJson()}).Wait();
}

std::vector<std::string> DispatchedPageTest::AuditRows() const {
    // group_concat joins the rows with newlines, and coalesce turns an empty table into an empty
    // string, so the loop then yields no lines.
    std::istringstream rows(
        db.Scalar("SELECT coalesce(group_concat(r, char(10)), '') FROM (SELECT action || '|' || user_id || "
                  "'|' || object || '|' ||"
                  " argument AS r FROM audit ORDER BY id)"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    return lines;
}
