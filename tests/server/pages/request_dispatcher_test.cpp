#include "request_dispatcher.h"

#include <gtest/gtest.h>

#include <memory>

#include "connected_database.h"
#include "dispatched_page_test.h"
#include "stub_pages.h"
#include "traffic_journal_store.h"

namespace {

// Waits at the gate, then answers "list" with what it read and every other action without a payload.
class HeldAccountsPage : public EchoPage {
  public:
    explicit HeldAccountsPage(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override {
        gate_->Pass();
        if (action == QLatin1String("list")) return EchoPage::exec(user, action, data);
        return CreateResponse(QJsonObject(), true, QString());
    }

  private:
    std::shared_ptr<Gate> gate_;
};

net_protocol::UserValue Administrator(qint64 id) {
    net_protocol::UserValue user;
    user.id = id;
    user.login = "admin" + QString::number(id);
    user.role = 1;
    return user;
}

// Users demoted while their requests run: a change is told as it was done (it may have been the very
// demotion); what was read is not handed over.
TEST(Dispatcher, AUserDemotedMeanwhileIsToldWhatWasDoneButGetsNothingThatWasRead) {
    ConnectedDatabase c;
    TrafficJournalStore trafficJournal(c.db.Rules());
    const auto gate = std::make_shared<Gate>();
    RequestDispatcher dispatcher(c.db, trafficJournal, [gate](const QString&, const page_tools_t&) {
        return std::make_shared<HeldAccountsPage>(gate);
    });
    int role = 1;
    const auto judge = [&role](net_protocol::UserValue& user) -> std::optional<QJsonObject> {
        user.role = role;
        return std::nullopt;
    };
    const request_reply_t edit = dispatcher.Serve(
        Administrator(41), {"s", "users", "edit", "{}", fs_identity_t{1000, 1000, {}}}, judge);
    const request_reply_t list = dispatcher.Serve(
        Administrator(42), {"s", "users", "list", "{}", fs_identity_t{1001, 1001, {}}}, judge);
    ASSERT_TRUE(gate->AwaitWaiting(2));
    role = 2;
    gate->Open();
    EXPECT_EQ(edit.Wait(), (QJsonObject{{"success", true}}));
    EXPECT_EQ(list.Wait(), Failure("Permission denied"));
}

}  // namespace
