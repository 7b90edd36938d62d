#include "dispatched_page_test.h"

#include <sys/stat.h>

#include <QJsonDocument>
#include <sstream>

#include "journal_rows.h"
#include "request_broker.h"

namespace {

// The statements of the shipped SQL that begin with `start`, up to their ";".
std::string ShippedStatement(const std::string& sql, const std::string& start) {
    const size_t at = sql.find(start);
    if (at == std::string::npos) throw std::runtime_error("the shipped SQL has no " + start);
    return sql.substr(at, sql.find(';', at) - at + 1) + "\n";
}

}  // namespace

PageDatabase& PageDatabase::Get() {
    static PageDatabase database;
    return database;
}

PageDatabase::PageDatabase() : config(*DbConnection::GetInstance()), trafficJournal(config.Rules()) {
    const std::string shipped = TestDatabase::ShippedSql("fw_aud");
    shippedRows_ = ShippedStatement(shipped, "INSERT INTO referencebook") +
                   ShippedStatement(shipped, "INSERT INTO rules");
    config.Connect(QString::fromStdString(files.ConfigPath()));
    trafficJournal.ConnectLog(QString::fromStdString(files.JournalPath()));
}

void PageDatabase::Reset() {
    files.Exec(
        "DELETE FROM links; DELETE FROM referencebook; DELETE FROM rules; DELETE FROM delobjs;"
        "DELETE FROM audit; DELETE FROM hash_audit;" +
        shippedRows_);
    ExecJournal("DELETE FROM journal;");
}

void PageDatabase::ExecJournal(const std::string& sql) const {
    ::ExecJournal(files.JournalPath(), sql);
}

DispatchedPageTest::DispatchedPageTest()
    : db(PageDatabase::Get()),
      audit(db.config.Audit()),
      fs(std::make_shared<FolderFs>(folder.Path())),
      process(std::make_shared<CannedProcess>()),
      dispatcher(db.config, db.trafficJournal, [this](const QString& page, const page_tools_t& tools) {
          page_tools_t standIns = tools;
          standIns.fs = fs;
          standIns.process = process;
          return RequestBroker::GetHandler(page, standIns);
      }) {
    db.Reset();
    mkdir((folder / "opt").c_str(), 0755);
    mkdir((folder / "opt/ve_zorid").c_str(), 0755);
}

QJsonObject DispatchedPageTest::Serve(const QString& page, const QString& action, const QJsonObject& data,
                                      int role) {
    net_protocol::UserValue user;
    user.id = 40 + role;
    user.login = "user" + QString::number(role);
    user.role = role;
    return dispatcher.Serve(user, {"session", page, action, QJsonDocument(data).toJson()}).Wait();
}

std::vector<std::string> DispatchedPageTest::AuditRows() const {
    std::istringstream rows(
        db.Scalar("SELECT coalesce(group_concat(r, char(10)), '') FROM (SELECT action || '|' || user_id || "
                  "'|' || object || '|' ||"
                  " argument AS r FROM audit ORDER BY id)"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    return lines;
}
