/*
 * Tests the audit journal table model against the fake server that ConsoleTest provides. Each test
 * builds a model, waits for the load it starts on its own, and then checks the request bodies it
 * sent, the rows it built or the signals it emitted. Row, Journal and With build the server's
 * answers and the expected bodies, and SetUp stages a two-row answer that every test sees unless
 * it stages another. HeldThreadPool stops the thread pool's work so a test can see which work
 * leaves the window's thread. Other tests cover the initiator and event lists, failed loads and
 * validateTime.
 */
#include "journal_audit_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_test.h"
#include "held_thread_pool.h"
#include "model_test_support.h"

namespace {

// One audit row in the server's answer. "res" is true only for even ids, so row 12 gives true and
// row 11 gives false. An empty `arg` is the case where the model should show tdesc with nothing
// appended.
QJsonObject Row(int id, int tid, const char* tdesc, const char* arg) {
    return {{"id", id},
            {"date", "2026-03-01 10:00:00"},
            {"subj", "Пётр Петров (Пользователь)"},
            {"obj", "Система"},
            {"cid", 3},
            {"csid", "configuration"},
            {"cdesc", "Изменение конфигурации"},
            {"tid", tid},
            {"tsid", "event"},
            {"tdesc", tdesc},
            {"res", id % 2 == 0},
            {"arg", arg}};
}

// Wraps rows into a successful list answer and keeps their order, which becomes the model's row
// order.
QJsonObject Journal(const std::vector<QJsonObject>& rows) {
    QJsonArray journal;
    for (const QJsonObject& row : rows) journal.append(row);
    return {{"success", true}, {"journal", journal}};
}

// Returns a copy of `object` with each key of `keys` added. A key already present is overwritten,
// which is how an expected body states only what a step changes.
QJsonObject With(QJsonObject object, const QJsonObject& keys) {
    for (auto key = keys.begin(); key != keys.end(); ++key) object.insert(key.key(), key.value());
    return object;
}

class JournalAuditModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Logs in and stages the answer before any model exists, because a new model sends its
        // first list request as soon as it is built.
        LogIn(4);
        server.Answer("journal_audit", "list",
                      Journal({Row(12, 9, "Изменён сетевой режим", "Публичная сеть"),
                               Row(11, 32, "Данные пользователя изменены", "")}));
    }
};

// The filter accumulates: each operation changes only its own keys, and every load asks for the newest
// rows within the limit.
TEST_F(JournalAuditModelTest, EachOperationChangesOnlyItsOwnKeysOfTheFilter) {
    JournalAuditModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The body a new model sends. Every later expectation is built on it, so the limit of 10000 is
    // expected in each load.
    const QJsonObject fresh{{"mask", 0}, {"limit", 10000}};
    // Choosing "Все" with event 0 sends an empty src and an empty time window, while the mask
    // stays 0.
    const QJsonObject anyone = With(fresh, {{"src", ""}, {"time_from", ""}, {"time_to", ""}});
    const QJsonObject petr = With(fresh, {{"mask", 28},
                                          {"src", "Пётр Петров"},
                                          {"time_from", "2026-03-01 00:00:00"},
                                          {"time_to", "2026-03-02 00:00:00"}});
    struct step_t {
        const char* name;
        std::function<void()> operation;
        QJsonObject sent;
    };
    // The steps run in order, and each expected body includes what earlier steps left in the
    // filter. Reordering them changes every expectation that follows.
    const std::vector<step_t> steps = {
        {"\"Все\" is anyone, event 0 any event", [&] { model.setFilterAudit("Все", 0, "", ""); }, anyone},
        {"an initiator, an event and a window",
         [&] { model.setFilterAudit("Пётр Петров", 28, "2026-03-01 00:00:00", "2026-03-02 00:00:00"); },
         petr},
        {"a search keeps the filter", [&] { model.searchEvents("Оператор"); },
         With(petr, {{"search", "Оператор"}})},
        {"a sort keeps both", [&] { model.setSortDirection(5); },
         With(petr, {{"search", "Оператор"}, {"dir", 5}})},
        {"the system as initiator", [&] { model.setFilterAudit("Система", 9, "", ""); },
         With(fresh, {{"mask", 9},
                      {"src", "Система"},
                      {"time_from", ""},
                      {"time_to", ""},
                      {"search", "Оператор"},
                      {"dir", 5}})},
        {"a reset keeps the search and the sort", [&] { model.resetFilter(); },
         With(anyone, {{"search", "Оператор"}, {"dir", 5}})},
        {"the mask property reloads with the same filter", [&] { model.setMask(7); },
         With(anyone, {{"search", "Оператор"}, {"dir", 5}})},
    };
    // Only the constructor's own load has been sent before the first step.
    EXPECT_EQ(SentData(server, "journal_audit", "list"), std::vector<QJsonObject>{fresh}) << "a new model";
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.name);
        // Clearing before each step means the check sees that step's load and nothing earlier.
        server.ClearRequests();
        step.operation();
        ASSERT_TRUE(WaitLoaded(model));
        // Each operation sends exactly one list request, with the whole accumulated filter.
        EXPECT_EQ(SentData(server, "journal_audit", "list"), std::vector<QJsonObject>{step.sent});
    }
    // After setMask(7) the mask property reads 7, but the last body still carried mask 0 from the
    // reset filter, and getAuditMask stays 0.
    EXPECT_EQ(model.getMask(), 7);
    EXPECT_EQ(model.getAuditMask(), 0);
}

TEST_F(JournalAuditModelTest, RowsCarryTheEventsAndAModeChangeNamesTheMode) {
    JournalAuditModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The two rows staged by SetUp, in the answer's order.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 7);
    // A non-empty arg is appended to tdesc after " - ". Row 1 has an empty arg, so its tdesc is
    // shown unchanged.
    EXPECT_EQ(Value(model, 0, "tdesc"), "Изменён сетевой режим - Публичная сеть");
    EXPECT_EQ(Value(model, 1, "tdesc"), "Данные пользователя изменены");
    EXPECT_EQ(Value(model, 0, "id"), 12);
    EXPECT_EQ(Value(model, 0, "date"), "2026-03-01 10:00:00");
    EXPECT_EQ(Value(model, 0, "subj"), "Пётр Петров (Пользователь)");
    EXPECT_EQ(Value(model, 0, "obj"), "Система");
    EXPECT_EQ(Value(model, 0, "cid"), 3);
    EXPECT_EQ(Value(model, 0, "csid"), "configuration");
    EXPECT_EQ(Value(model, 0, "cdesc"), "Изменение конфигурации");
    EXPECT_EQ(Value(model, 0, "tid"), 9);
    EXPECT_EQ(Value(model, 0, "tsid"), "event");
    EXPECT_EQ(Value(model, 0, "arg"), "Публичная сеть");
    // "res" must come back as a bool, not a number, so the check on the type comes before the
    // check on the value.
    const QVariant result = Value(model, 0, "res");
    EXPECT_EQ(result.userType(), QMetaType::Bool);
    EXPECT_EQ(result, true);
    // The model has seven columns, numbered 0 to 6, so column 7 has no data.
    EXPECT_FALSE(model.data(model.index(0, 7), JournalAuditModel::IdRole).isValid());
    // Roles end at ArgRole, and any role past it gives an invalid value.
    EXPECT_FALSE(model.data(model.index(0, 0), JournalAuditModel::ArgRole + 1).isValid());
}

// Ten thousand rows are 5 MB of answer: it is read and its rows built off the window's thread. Meanwhile
// the window goes on (the model's next request goes out), the rows shown stay and the model says it is busy;
// then the new rows replace them at once.
TEST_F(JournalAuditModelTest, TheAnswerIsReadAndItsRowsBuiltOffTheWindowsThread) {
    JournalAuditModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 2);
    // A three-row answer for the next load, so the swap shows as a change from two rows to three.
    server.Answer(
        "journal_audit", "list",
        Journal({Row(13, 7, "Вход пользователя", ""), Row(12, 9, "Изменён сетевой режим", "Публичная сеть"),
                 Row(11, 32, "Данные пользователя изменены", "")}));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // While the pool is held, the list answer cannot be read and its rows cannot be built.
    HeldThreadPool pool;
    ASSERT_TRUE(pool.Held());
    model.updateData();
    // A second request from the same thread. Seeing it reach the server shows the window's thread
    // was not stuck in the list answer.
    model.getSrcNames();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> calls = server.Calls();
            return std::find(calls.begin(), calls.end(), "journal_audit/src_names") != calls.end();
        },
        5000));
    // The model reports busy while its new rows are pending, and the old two rows are still shown.
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.rowCount(), 2) << "the rows were built on the window's thread";

    // Releasing the pool lets the rows be built. They then replace the old ones in a single model
    // reset.
    pool.LetGo();
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(Value(model, 1, "tdesc"), "Изменён сетевой режим - Публичная сеть");
}

// Freeing ten thousand rows one by one would hold the window as long as it takes: the rows that a load
// replaces, and those of a model that ends (its page closed), are freed off the window's thread. A text of
// a row kept here stays shared with the row until it is freed.
TEST_F(JournalAuditModelTest, RowsAreFreedOffTheWindowsThread) {
    // Each case lets go of the rows in its own way. `hold` is called at the moment just before the
    // window's thread would free them.
    struct free_case_t {
        const char* name;
        // Lets go of the model's rows; `hold` holds the pool right before the window's thread would free
        // them.
        std::function<void(std::unique_ptr<JournalAuditModel>& model, const std::function<void()>& hold)>
            letGo;
    };
    const std::vector<free_case_t> cases = {
        {"a load replaces them",
         [&](std::unique_ptr<JournalAuditModel>& model, const std::function<void()>& hold) {
             // The pool is held on modelAboutToBeReset, just before the loaded rows replace the
             // old ones.
             QObject::connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, hold);
             model->updateData();
             ASSERT_TRUE(WaitLoaded(*model));
         }},
        {"the model ends",
         [](std::unique_ptr<JournalAuditModel>& model, const std::function<void()>& hold) {
             // The pool is held first, and then the model is destroyed.
             hold();
             model.reset();
         }},
    };
    for (const free_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_unique<JournalAuditModel>();
        ASSERT_TRUE(WaitLoaded(*model));
        // A copy of a row's text that shares its data with the row. That sharing is what reveals
        // whether the row has been freed.
        QString kept = Value(*model, 0, "date").toString();
        // The copy must still share the row's data, or the later checks would prove nothing.
        ASSERT_FALSE(kept.isDetached());

        std::unique_ptr<HeldThreadPool> pool;
        // The pool is created only when the case calls `hold`, so it is held exactly at the chosen
        // moment.
        c.letGo(model, [&] {
            pool = std::make_unique<HeldThreadPool>();
            ASSERT_TRUE(pool->Held());
        });
        // Guards against `hold` never running, for example when modelAboutToBeReset was not
        // emitted.
        ASSERT_NE(pool, nullptr);
        // The text is still shared, so the row still exists. Its freeing must have been queued on
        // the held pool.
        EXPECT_FALSE(kept.isDetached()) << "the rows were freed on the window's thread";
        // Destroying the held pool lets the queued freeing run. The next line expects it to have
        // finished.
        pool.reset();
        EXPECT_TRUE(kept.isDetached()) << "the rows were not freed at all";
    }
}

// A refusal is no empty journal: the screen is told why.
TEST_F(JournalAuditModelTest, AFailedLoadSaysWhyInsteadOfShowingAnEmptyList) {
    JournalAuditModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 2);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The list is refused with an error text. A userinfo answer is staged as well.
    server.Answer("journal_audit", "list", {{"success", false}, {"error", "Permission denied"}});
    server.Answer("userinfo", "",
                  {{"success", true}, {"uid", 1}, {"login", "admin"}, {"name", "A"}, {"role", 4}});
    model.updateData();
    ASSERT_TRUE(WaitLoaded(model));
    // A refusal clears the rows in one reset, and lastError carries the server's text instead of
    // leaving an empty list unexplained.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.lastError(), "Permission denied");
}

// getSrcNames answers through getSrcNamesDone with the names as indented JSON array text, and with
// an empty string when the server refuses.
TEST_F(JournalAuditModelTest, InitiatorNamesAreReadOrEmptyOnFailure) {
    JournalAuditModel model;
    ASSERT_TRUE(WaitLoaded(model));
    server.Answer("journal_audit", "src_names",
                  {{"success", true}, {"names", QJsonArray{"Система", "Пётр"}}});
    EXPECT_EQ(Outcome(model, &JournalAuditModel::getSrcNamesDone, [&] { model.getSrcNames(); }),
              "[\n    \"Система\",\n    \"Пётр\"\n]\n");
    // The names request carries an empty body.
    EXPECT_EQ(SentData(server, "journal_audit", "src_names"), std::vector<QJsonObject>{QJsonObject()});
    server.Answer("journal_audit", "src_names", {{"success", false}, {"error", "Permission denied"}});
    EXPECT_EQ(Outcome(model, &JournalAuditModel::getSrcNamesDone, [&] { model.getSrcNames(); }), QString());
}

// The same answer names the event types beside the initiators.
TEST_F(JournalAuditModelTest, EventTypesAreReadInTheServersOrderOrEmptyOnFailure) {
    JournalAuditModel model;
    ASSERT_TRUE(WaitLoaded(model));
    // Reads the second argument of getSrcNamesDone, or kNoOutcome when nothing arrives within 5 s.
    const auto eventsTold = [&] {
        QSignalSpy told(&model, &JournalAuditModel::getSrcNamesDone);
        model.getSrcNames();
        return told.wait(5000) ? told.takeFirst().at(1).toString() : QString::fromLatin1(kNoOutcome);
    };
    server.Answer("journal_audit", "src_names",
                  {{"success", true},
                   {"names", QJsonArray{"Система"}},
                   {"events", QJsonArray{QJsonObject{{"id", 7}, {"desc", "Вход пользователя в систему"}},
                                         QJsonObject{{"id", 51}, {"desc", "Правила применены"}}}}});
    // The server's id and desc become code and text, and the server's order (7, then 51) is kept.
    EXPECT_EQ(QJsonDocument::fromJson(eventsTold().toUtf8()).array(),
              (QJsonArray{QJsonObject{{"code", 7}, {"text", "Вход пользователя в систему"}},
                          QJsonObject{{"code", 51}, {"text", "Правила применены"}}}));
    EXPECT_EQ(SentData(server, "journal_audit", "src_names"), std::vector<QJsonObject>{QJsonObject()});
    server.Answer("journal_audit", "src_names", {{"success", false}, {"error", "Internal error."}});
    EXPECT_EQ(eventsTold(), QString());
}

// Needs no login or server, since validateTime only checks text. The whole text must be a time:
// hours up to 23, minutes and seconds up to 59, fewer fields accepted. Trailing newlines,
// surrounding characters and non-ASCII digits are rejected.
TEST(JournalAuditModelTimeTest, ATimeOfDayIsValidatedWholeText) {
    JournalAuditModel model;
    const std::vector<std::pair<QString, bool>> cases = {
        {"23:59:59", true},    {"00:00:00", true},  {"9:05:07", true},     {"05:07", true},     {"7", true},
        {"24:00:00", false},   {"12:60:00", false}, {"12:00:60", false},   {"12:00", true},     {"", false},
        {"12:00:00\n", false}, {"ab:cd:ef", false}, {"/12:00:00/", false}, {"١٢:٠٠:٠٠", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(model.validateTime(text), valid);
    }
}

}  // namespace
