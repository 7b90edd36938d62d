/*
 * Tests UsersModel, a Qt item model over user accounts, against the fixture's scripted server.
 * Each test queues answers for the "users" actions list, add, edit and del, builds a model that
 * loads the list, then checks its rows, role data, the JSON it sent, the order of server calls and
 * the outcome text it reported. Make attaches a fatal QAbstractItemModelTester to each model, so a
 * broken model contract during a load, search or reset fails the test. Added, Edited and Deleted
 * turn one call and its completion signal into that call's outcome string, which is empty on
 * success.
 */
#include "users_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console_test.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// The exact text expected both as the edit's outcome and as lastError whenever the guard stops an
// edit.
const QString kLastAdministrator = QStringLiteral("At least one administrator must be in the system!");

// Builds one account as the list answer carries it. roles.at throws for any rid other than 1, 2 or
// 4, so cases may use only those. pwd is always empty, which the listing test expects back in the
// pwd role.
QJsonObject Account(int id, const char* login, const char* name, int rid) {
    static const std::map<int, const char*> roles = {
        {1, "Администратор"}, {2, "Пользователь"}, {4, "Аудитор"}};
    return {{"id", id},  {"login", login}, {"name", name},
            {"pwd", ""}, {"rid", rid},     {"rdesc", roles.at(rid)}};
}

// Wraps the accounts in a successful list answer, keeping their order, which Logins comparisons
// depend on.
QJsonObject Listed(const std::vector<QJsonObject>& accounts) {
    QJsonArray users;
    for (const QJsonObject& account : accounts) users.append(account);
    return {{"success", true}, {"users", users}};
}

// A bare success answer for actions whose reply carries nothing else.
const QJsonObject kDone{{"success", true}};

class UsersModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Logs in before each test body runs, so it precedes every model the test builds.
        LogIn();
    }

    // A model with its accounts listed.
    std::unique_ptr<UsersModel> Make() {
        auto model = std::make_unique<UsersModel>();
        // The tester is kept in the fixture so that it checks the model throughout the test,
        // including later reloads, searches and resets.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        // EXPECT, not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value. A failed load is recorded, but the model is still returned.
        EXPECT_TRUE(WaitLoaded(*model));
        return model;
    }

    static QString Added(UsersModel& model, const QString& login, const QString& pwd, const QString& name,
                         const QString& roleName) {
        // The returned string is what the cases compare with the server's refusal or the guard
        // message. It is empty when the add succeeds.
        return Outcome(model, &UsersModel::addUserDone, [&] { model.addUser(login, pwd, name, roleName); });
    }

    static QString Edited(UsersModel& model, int id, const QString& login, const QString& pwd,
                          const QString& name, const QString& roleName) {
        return Outcome(model, &UsersModel::editUserDone,
                       [&] { model.editUser(id, login, pwd, name, roleName); });
    }

    // The id is passed as text, so the model has to parse it itself; the delete test covers
    // malformed ids.
    static QString Deleted(UsersModel& model, const QString& id) {
        return Outcome(model, &UsersModel::deleteUserDone, [&] { model.deleteUser(id); });
    }

    // Reads only the rows the model currently exposes, in order, so after a search it lists just
    // the matches.
    static std::vector<QString> Logins(const UsersModel& model) {
        std::vector<QString> logins;
        for (int row = 0; row < model.rowCount(); ++row)
            logins.push_back(Value(model, row, "login").toString());
        return logins;
    }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(UsersModelTest, ListsTheAccountsWithTheirRoleNames) {
    server.Answer("users", "list",
                  Listed({Account(1, "admin", "Иван", 1), Account(7, "audit", "Аудитор Петров", 4)}));
    const std::unique_ptr<UsersModel> model = Make();
    ASSERT_EQ(model->rowCount(), 2);
    // Five columns, and five named roles below: idValue, login, pwd, name and role.
    EXPECT_EQ(model->columnCount(), 5);
    EXPECT_EQ(Value(*model, 1, "idValue"), 7);
    EXPECT_EQ(Value(*model, 1, "login"), "audit");
    EXPECT_EQ(Value(*model, 1, "pwd"), "");
    EXPECT_EQ(Value(*model, 1, "name"), "Аудитор Петров");
    EXPECT_EQ(Value(*model, 1, "role"), "Аудитор");
    EXPECT_EQ(model->roleNames().keys().size(), 5);
    // Only the named roles answer. DisplayRole and the role just past RoleRole return invalid
    // variants.
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(model->index(0, 0), UsersModel::RoleRole + 1).isValid());
    // The list request is sent exactly once, with an empty object as its data.
    EXPECT_EQ(SentData(server, "users", "list"), std::vector<QJsonObject>{QJsonObject()});
}

TEST_F(UsersModelTest, RoleNamesMapToTheServersRolesInAnyCase) {
    server.Answer("users", "list", Listed({Account(1, "admin", "Иван", 1)}));
    server.Answer("users", "add", {{"success", true}, {"user", 9}});
    const std::unique_ptr<UsersModel> model = Make();
    // Matching of role names ignores case. Any name that matches nothing, including "Гость" and
    // the empty string, maps to 4, the same number as "Аудитор".
    const std::vector<std::pair<QString, int>> cases = {
        {"Администратор", 1}, {"администратор", 1}, {"АДМИНИСТРАТОР", 1}, {"Пользователь", 2},
        {"пользователь", 2},  {"Аудитор", 4},       {"Гость", 4},         {"", 4},
    };
    for (const auto& [roleName, role] : cases) {
        SCOPED_TRACE(roleName.toStdString());
        // Cleared per case so that SentData holds only this case's add request.
        server.ClearRequests();
        EXPECT_EQ(Added(*model, "oper", "pw-1", "Оператор", roleName), QString());
        const std::vector<QJsonObject> sent = SentData(server, "users", "add");
        ASSERT_EQ(sent.size(), 1u);
        // The add request carries the numeric role rather than the name, and no id.
        EXPECT_EQ(sent[0],
                  (QJsonObject{{"login", "oper"}, {"name", "Оператор"}, {"pwd", "pw-1"}, {"role", role}}));
    }
}

// The guard keeps the console from sending what would leave no administrator, and says why as the edit's
// outcome for the screen to show; it never stops an edit that keeps one, such as an auditor renaming itself.
TEST_F(UsersModelTest, OnlyTheLastAdministratorLosingTheRoleIsStopped) {
    const QJsonObject admin = Account(1, "admin", "Иван", 1), second = Account(2, "chief", "Пётр", 1),
                      user = Account(3, "user", "Гость", 2), auditor = Account(4, "audit", "Аудитор", 4);
    struct case_t {
        const char* name;
        std::vector<QJsonObject> listed;
        int id;
        const char* roleName;
        bool stopped;
    };
    // A case is stopped only when the listed accounts hold exactly one with rid 1 and the edit
    // gives that account another role. The auditor cases list no administrator at all, yet their
    // edits still go through.
    const std::vector<case_t> cases = {
        {"the only administrator made an auditor", {admin, user}, 1, "Аудитор", true},
        {"the only administrator made a user", {admin, user}, 1, "Пользователь", true},
        {"the only administrator renamed", {admin, user}, 1, "Администратор", false},
        {"one of two administrators made a user", {admin, second, user}, 1, "Пользователь", false},
        {"a user made an auditor beside the only administrator", {admin, user}, 3, "Аудитор", false},
        {"an auditor that sees only itself renames itself", {auditor}, 4, "Аудитор", false},
        {"an auditor's list and a role the server will not store", {auditor}, 4, "Пользователь", false},
    };
    server.Answer("users", "edit", kDone);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before Make, so each case's model loads its own accounts.
        server.Answer("users", "list", Listed(c.listed));
        const std::unique_ptr<UsersModel> model = Make();
        // Cleared after the load so that the initial list call is not counted in Calls.
        server.ClearRequests();
        EXPECT_EQ(Edited(*model, c.id, "login", "", "Новое имя", c.roleName),
                  c.stopped ? kLastAdministrator : QString());
        EXPECT_EQ(model->lastError(), c.stopped ? kLastAdministrator : QString());
        if (c.stopped) {
            // A stopped edit sends nothing, not even a reload.
            EXPECT_EQ(server.Calls(), Calls{});
        } else {
            // A successful edit is followed by a reload of the list.
            EXPECT_EQ(server.Calls(), (Calls{"users/edit", "users/list"}));
            // The expected role comes from RoleOf, the same name-to-number mapping the add test
            // checks.
            EXPECT_EQ(SentData(server, "users", "edit")[0],
                      (QJsonObject{{"id", c.id},
                                   {"login", "login"},
                                   {"name", "Новое имя"},
                                   {"pwd", ""},
                                   {"role", UsersModel::RoleOf(c.roleName)}}));
        }
    }
}

TEST_F(UsersModelTest, TheServersRefusalIsTheOutcomeAndTheListIsReloaded) {
    server.Answer("users", "list",
                  Listed({Account(1, "admin", "Иван", 1), Account(4, "audit", "Аудитор", 4)}));
    const std::unique_ptr<UsersModel> model = Make();
    struct case_t {
        const char* name;
        std::function<QString()> call;
        std::string action;
        QString refusal;
    };
    const std::vector<case_t> cases = {
        {"login taken", [&] { return Added(*model, "audit", "pw", "Второй", "Аудитор"); }, "add",
         "Failed create user"},
        {"another's account", [&] { return Edited(*model, 1, "admin", "", "Чужой", "Администратор"); },
         "edit", "Forbidden error"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal text comes back both as the call's outcome and as lastError, and the list is
        // reloaded after it.
        server.Answer("users", c.action, {{"success", false}, {"error", c.refusal}});
        server.ClearRequests();
        EXPECT_EQ(c.call(), c.refusal);
        EXPECT_EQ(model->lastError(), c.refusal);
        EXPECT_EQ(server.Calls(), (Calls{"users/" + c.action, "users/list"}));
    }
}

TEST_F(UsersModelTest, DeleteSendsOnlyAnAccountNumberAndSaysWhyTheServerDidNot) {
    server.Answer("users", "list", Listed({Account(1, "admin", "Иван", 1), Account(5, "user", "Пётр", 2)}));
    const std::unique_ptr<UsersModel> model = Make();
    struct case_t {
        QString id;
        QJsonObject answer;
        bool deleted;
        Calls calls;
    };
    // Ids that are not entirely a number ("abc", "", "5x") never reach the server and give
    // kNoAccount. "5x" shows that a leading number alone is not accepted.
    const std::vector<case_t> cases = {
        {"abc", kDone, false, {}},
        {"", kDone, false, {}},
        {"5x", kDone, false, {}},
        {"5", kDone, true, {"users/del", "users/list"}},
        {"1", {{"success", false}, {"error", "Failed delete user"}}, false, {"users/del", "users/list"}},
    };
    const QString kNoAccount = QStringLiteral("Учетная запись не найдена");
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        server.Answer("users", "del", c.answer);
        server.ClearRequests();
        const QString error = Deleted(*model, c.id);
        // The outcome is empty only when the account was actually deleted.
        EXPECT_EQ(error.isEmpty(), c.deleted);
        if (c.calls.empty()) {
            EXPECT_EQ(error, kNoAccount);
        }
        EXPECT_EQ(server.Calls(), c.calls);
        if (!c.calls.empty()) {
            // The id is sent as an integer, so "5" becomes {"id": 5}.
            EXPECT_EQ(SentData(server, "users", "del")[0], (QJsonObject{{"id", c.id.toInt()}}));
        }
    }
}

TEST_F(UsersModelTest, EachSearchStartsFromTheWholeListAndOutlivesAReload) {
    server.Answer("users", "list",
                  Listed({Account(1, "admin", "Иван Иванов", 1), Account(2, "adm", "Пётр", 1),
                          Account(3, "badge", "Охрана", 2), Account(4, "user", "Гость", 4)}));
    const std::unique_ptr<UsersModel> model = Make();
    // A search matches a substring of the login or the name, ignoring case. "ad" finds "badge" by
    // its login, "ИВАН" matches the name "Иван Иванов", and "гост" matches "Гость". The empty
    // string shows all four accounts again.
    const std::vector<std::pair<QString, std::vector<QString>>> searches = {
        {"ad", {"admin", "adm", "badge"}},
        {"adm", {"admin", "adm"}},
        {"ADM", {"admin", "adm"}},
        {"ИВАН", {"admin"}},
        {"нет такого", {}},
        {"", {"admin", "adm", "badge", "user"}},
        {"гост", {"user"}},
    };
    for (const auto& [text, logins] : searches) {
        SCOPED_TRACE(text.toStdString());
        model->searchUsers(text);
        EXPECT_EQ(Logins(*model), logins);
    }
    // The last search, "гост", is still applied after the reload, so only "user" remains visible.
    model->updateData();
    ASSERT_TRUE(WaitLoaded(*model));
    EXPECT_EQ(Logins(*model), std::vector<QString>{"user"});
    // resetSearch drops the filter and shows all four rows.
    model->resetSearch();
    EXPECT_EQ(model->rowCount(), 4);
}

TEST_F(UsersModelTest, AFailedLoadShowsAnEmptyList) {
    server.Answer("users", "list", Listed({Account(1, "admin", "Иван", 1), Account(2, "user", "Пётр", 2)}));
    const std::unique_ptr<UsersModel> model = Make();
    ASSERT_EQ(model->rowCount(), 2);
    // The spy is attached after the first load, so only the failed reload's reset is counted.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    server.Answer("users", "list", {{"success", false}, {"error", "Internal error."}});
    model->updateData();
    ASSERT_TRUE(WaitLoaded(*model));
    // A failed load empties the list instead of keeping the old rows, with exactly one reset.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
    // With no rows, asking for row 0 returns an invalid variant.
    EXPECT_FALSE(Value(*model, 0, "login").isValid());
}

}  // namespace
