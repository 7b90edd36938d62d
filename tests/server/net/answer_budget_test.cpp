/*
 * Tests AnswerBudget and unread_answers_t. AnswerBudget decides whether an answer of a given size
 * may be written to a connection, given the bytes that connection and others already hold, and it
 * reports through a callback the connections it cuts off to make room. unread_answers_t keeps
 * track of how many written bytes the client has not yet taken. The budget cases replay a script
 * of Ask and Holding steps on a fresh budget, checking each Ask's result and the connections cut
 * off during that step.
 */
#include "answer_budget.h"

#include <gtest/gtest.h>

#include <vector>

#include "unread_answers.h"

namespace {

// uid 0 is the user that Limits marks as uncapped.
constexpr uid_t kRoot = 0;
constexpr uid_t kA = 1000;
constexpr uid_t kB = 1001;
constexpr uid_t kC = 1002;
constexpr uid_t kD = 1003;

// Small answers up to 10 bytes; shares of 40 bytes beyond them for a user, 60 in all.
server_limits_t Limits() {
    server_limits_t limits;
    limits.smallAnswer = 10;
    limits.answerBytesPerUser = 40;
    limits.answerBytesInAll = 60;
    limits.uncappedUser = kRoot;
    return limits;
}

// One scripted event: either asking to write an answer or reporting what a connection now holds.
struct step_t {
    char what;  // 'a' ask, 'h' holding
    quint64 connection;
    uid_t user;
    qint64 held;                  // the connection's answers held before the answer ('a'), or now ('h')
    qint64 answer;                // for 'a'
    bool written;                 // for 'a'
    std::vector<quint64> cutOff;  // the connections cut off for the answer, in that order
};

step_t Ask(quint64 connection, uid_t user, qint64 held, qint64 answer, bool written,
           std::vector<quint64> cutOff = {}) {
    return {'a', connection, user, held, answer, written, std::move(cutOff)};
}

// A Holding step only reports bytes held; its answer, written and cutOff fields are unused.
step_t Holding(quint64 connection, uid_t user, qint64 held) {
    return {'h', connection, user, held, 0, false, {}};
}

struct budget_case_t {
    const char* name;
    std::vector<step_t> steps;
};

TEST(AnswerBudget, SharesOfUsersAndTheTotalAndWhoMakesRoom) {
    const std::vector<budget_case_t> cases = {
        {"a user's share", {Ask(1, kA, 0, 30, true), Holding(1, kA, 30), Ask(2, kA, 0, 31, false)}},
        {"a connection's own held bytes count once",
         {Ask(1, kA, 0, 30, true), Holding(1, kA, 30), Ask(1, kA, 30, 20, true)}},
        {"a small answer is written past every share",
         {Ask(1, kA, 0, 50, true), Holding(1, kA, 50), Ask(2, kA, 9, 10, true)}},
        {"a user holding nothing takes one answer of any size; the total then makes room for others",
         {Ask(1, kA, 0, 100, true), Holding(1, kA, 100), Ask(2, kB, 0, 20, true, {1})}},
        {"the total: the connection holding the most of the user holding the most, the one held longest",
         {Ask(1, kA, 0, 30, true), Holding(1, kA, 30), Ask(2, kA, 0, 30, true), Holding(2, kA, 30),
          Ask(3, kB, 0, 30, true), Holding(3, kB, 30), Ask(4, kC, 0, 30, true, {1})}},
        {"nobody who would not then hold more is cut off",
         {Ask(1, kA, 0, 30, true), Holding(1, kA, 30), Ask(2, kB, 0, 30, true), Holding(2, kB, 30),
          Ask(3, kC, 0, 30, true), Holding(3, kC, 30), Ask(4, kD, 0, 30, false)}},
        {"nobody is cut off for an answer that would not fit even then",
         {Ask(1, kA, 0, 30, true), Holding(1, kA, 30), Ask(2, kA, 0, 30, true), Holding(2, kA, 30),
          Ask(3, kB, 0, 30, true), Holding(3, kB, 30), Ask(4, kC, 0, 35, false),
          Ask(5, kD, 0, 30, true, {1})}},
        {"as many cut off as the answer needs",
         {Ask(1, kA, 0, 20, true), Holding(1, kA, 20), Ask(2, kA, 0, 20, true), Holding(2, kA, 20),
          Ask(3, kA, 0, 20, true), Holding(3, kA, 20), Ask(4, kA, 0, 20, true), Holding(4, kA, 20),
          Ask(5, kB, 0, 25, true), Holding(5, kB, 25), Ask(6, kC, 0, 35, true, {1, 2})}},
        {"what the client has read is no longer held",
         {Ask(1, kA, 0, 50, true), Holding(1, kA, 50), Ask(2, kB, 0, 50, false), Holding(1, kA, 20),
          Ask(2, kB, 0, 50, true)}},
        {"an ended connection holds nothing",
         {Ask(1, kA, 0, 50, true), Holding(1, kA, 50), Holding(1, kA, 0), Ask(2, kA, 0, 50, true)}},
        {"root's answers are written, counted nowhere, and root is never cut off",
         {Ask(1, kRoot, 0, 1000, true), Holding(1, kRoot, 1000), Ask(2, kA, 0, 50, true), Holding(2, kA, 50),
          Ask(3, kB, 0, 30, true), Holding(3, kB, 30), Ask(4, kRoot, 1000, 1000, true)}},
    };
    // Each case gets a fresh budget whose callback records cut-off connections; the record is
    // cleared before every step, so only that step's cuts are compared, in the order they were
    // made.
    for (const budget_case_t& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<quint64> cut;
        AnswerBudget budget(Limits(), [&cut](quint64 connection) { cut.push_back(connection); });
        for (size_t i = 0; i < test.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const step_t& step = test.steps[i];
            cut.clear();
            if (step.what == 'a') {
                // The step's held value is what this connection held before the answer, passed
                // together with the answer's size.
                EXPECT_EQ(budget.Ask(step.connection, step.user, step.held, step.answer), step.written);
            } else {
                budget.Holding(step.connection, step.user, step.held);
            }
            EXPECT_EQ(cut, step.cutOff);
        }
    }
}

TEST(AnswerBudget, AConnectionIsServedWhileItHoldsASmallAnswerAtMostRootAlways) {
    struct serve_case_t {
        uid_t user;
        qint64 held;
        bool served;
    };
    const std::vector<serve_case_t> cases = {
        {kA, 0, true}, {kA, 10, true}, {kA, 11, false}, {kRoot, 1 << 30, true}};
    // The budget is const, so Serves can be called on a const budget.
    const AnswerBudget budget(Limits(), [](quint64) {});
    for (const serve_case_t& test : cases) {
        SCOPED_TRACE(test.held);
        // With smallAnswer 10, a connection is served at 10 held bytes and not at 11; root is
        // served even with 1<<30 held.
        EXPECT_EQ(budget.Serves(test.user, test.held), test.served);
    }
}

TEST(UnreadAnswers, AnAnswerIsHeldWholeUntilItsLastByteIsSent) {
    struct sent_case_t {
        const char* name;
        std::vector<qint64> written;
        qint64 buffered;
        qint64 held;
    };
    // Answers of 100 then 50 bytes were written. With 51 bytes still buffered, one byte of the
    // first is unsent, so all 150 are held. At 50 only the second is held, and at 1 the second is
    // still held whole.
    const std::vector<sent_case_t> cases = {
        {"nothing sent", {100, 50}, 150, 150}, {"the first sent but its last byte", {100, 50}, 51, 150},
        {"the first sent", {100, 50}, 50, 50}, {"the second in part", {100, 50}, 1, 50},
        {"everything", {100, 50}, 0, 0},
    };
    for (const sent_case_t& test : cases) {
        SCOPED_TRACE(test.name);
        unread_answers_t unread;
        for (qint64 bytes : test.written) unread.Written(bytes);
        unread.Buffered(test.buffered);
        EXPECT_EQ(unread.Held(), test.held);
    }
}

}  // namespace
