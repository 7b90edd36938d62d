/*
 * Checks LoginLockout, which counts failed logins for each local account and, separately, for each
 * login name that an account tries. Three failures lock the account or that login, and admission
 * returns three minutes later. The fixture hands the lockout a clock that reads its own now, so
 * tests move time by adding seconds. Admit reports refusal and which lock has just lifted;
 * RecordFailure reports which lock the failure set.
 */
#include "login_lockout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr uid_t kStranger = 65534;
constexpr uid_t kAdministrator = 1000;

// A lock-out on a clock that the test moves.
class Lockout : public ::testing::Test {
  protected:
    // The lambda reads now through this at each call, so moving now moves the lockout's time.
    Lockout() : lockout([this] { return now; }) {}

    bool Refused(const QString& login, uid_t account = kStranger) {
        return lockout.Admit(account, login).refused;
    }
    void Fail(const QString& login, uid_t account = kStranger) {
        // Admission is checked first, so a step the lockout refuses stops the test instead of
        // being recorded.
        ASSERT_FALSE(Refused(login, account));
        lockout.RecordFailure(account, login);
    }
    void Succeed(const QString& login, uid_t account = kStranger) {
        ASSERT_FALSE(Refused(login, account));
        lockout.RecordSuccess(account, login);
    }

    steady_clock::time_point now = steady_clock::time_point() + seconds(1000);
    LoginLockout lockout;
};

TEST_F(Lockout, ThirdFailureOfAnAccountLocksEveryLoginOfThatAccountForThreeMinutes) {
    lockout.RecordFailure(kStranger, "a");
    lockout.RecordFailure(kStranger, "b");
    const LoginLockout::failure_t third = lockout.RecordFailure(kStranger, "");
    EXPECT_TRUE(third.accountLocked);
    EXPECT_FALSE(third.loginLocked);
    for (const char* login : {"a", "b", "admin", ""}) EXPECT_TRUE(Refused(login)) << login;
    EXPECT_TRUE(lockout.Admit(kStranger, std::nullopt).refused) << "whatever login the attempt names";

    now += seconds(179);
    EXPECT_TRUE(Refused("admin"));
    now += seconds(1);
    const LoginLockout::admission_t admission = lockout.Admit(kStranger, "admin");
    EXPECT_FALSE(admission.refused);
    EXPECT_TRUE(admission.accountUnlocked);
    EXPECT_FALSE(lockout.Admit(kStranger, "admin").accountUnlocked);
}

TEST_F(Lockout, AStrangersWrongGuessesLockOutNobodyElse) {
    // One bad login a second at the administrator's own login, for three minutes and more.
    for (int second = 0; second < 200; ++second, now += seconds(1)) {
        // The stranger fails at seconds 0 to 2 and is locked until 182. It fails again at 182 to
        // 184 and is locked until 364, so it is still refused when the loop ends at 200.
        if (!Refused("admin", kStranger)) lockout.RecordFailure(kStranger, "admin");
        ASSERT_FALSE(Refused("admin", kAdministrator)) << second;
        if (second % 13 == 0) Succeed("admin", kAdministrator);
    }
    EXPECT_TRUE(Refused("admin", kStranger));
    EXPECT_FALSE(Refused("other", kAdministrator));
}

TEST_F(Lockout, RefusedAttemptsDuringTheLockDoNotCount) {
    for (int i = 0; i < 3; ++i) lockout.RecordFailure(kStranger, "x");
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Refused("x"));
    now += seconds(180);
    // The counter starts from zero: two more failures do not lock again.
    Fail("y");
    Fail("z");
    EXPECT_FALSE(Refused("w"));
}

TEST_F(Lockout, AnySuccessOfTheAccountResetsItsCounter) {
    Fail("a");
    Fail("b");
    Succeed("c");
    Fail("a");
    Fail("b");
    EXPECT_FALSE(Refused("d"));
}

TEST_F(Lockout, GuessesAtOneLoginInterleavedWithOwnLoginsStillLockIt) {
    Fail("admin");
    Fail("admin");
    // The success resets the account's counter but not the counter for "admin". That one reaches
    // three at the next failure and locks that login only.
    Succeed("mallory");
    Fail("admin");
    EXPECT_TRUE(Refused("admin"));
    EXPECT_FALSE(Refused("mallory"));
    EXPECT_FALSE(Refused("other"));
    // Only for the account that guessed; asked before its login is known, the account is not locked.
    EXPECT_FALSE(Refused("admin", kAdministrator));
    EXPECT_FALSE(lockout.Admit(kStranger, std::nullopt).refused);

    now += seconds(179);
    EXPECT_TRUE(Refused("admin"));
    now += seconds(1);
    const LoginLockout::admission_t admission = lockout.Admit(kStranger, "admin");
    EXPECT_FALSE(admission.refused);
    EXPECT_TRUE(admission.loginUnlocked);
}

TEST_F(Lockout, OnlyASuccessOfTheSameLoginFromTheSameAccountResetsItsCounter) {
    Fail("admin");
    Fail("admin");
    Succeed("admin", kAdministrator);  // another account's success changes nothing here
    // This success does reset it. Afterwards "admin" fails twice, and "mallory" succeeding in
    // between does not reset it, so the third failure locks the login. Meanwhile the account
    // counter, reset by "mallory", stands at two.
    Succeed("admin");
    Fail("admin");
    Succeed("mallory");
    Fail("admin");
    EXPECT_FALSE(Refused("admin"));
    const LoginLockout::failure_t third = lockout.RecordFailure(kStranger, "admin");
    EXPECT_TRUE(third.loginLocked);
    EXPECT_FALSE(third.accountLocked);
}

TEST_F(Lockout, FloodingWithNewNamesDoesNotLiftALockedLogin) {
    Fail("admin");
    Fail("admin");
    Succeed("mallory");
    Fail("admin");
    ASSERT_TRUE(Refused("admin"));
    // Each round adds a counter for a new name, going past kMaxTrackedCounters. The success of
    // "mallory" keeps the account counter below three, so only the "admin" lock is in question.
    for (int i = 0; i < LoginLockout::kMaxTrackedCounters + 10; ++i) {
        lockout.RecordFailure(kStranger, "guess" + QString::number(i));
        lockout.RecordSuccess(kStranger, "mallory");
    }
    EXPECT_TRUE(Refused("admin"));
}

}  // namespace
