#include "login_lockout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// A lock-out on a clock that the test moves.
class Lockout : public ::testing::Test {
  protected:
    Lockout() : lockout([this] { return now; }) {}

    bool Refused(const QString& login) { return lockout.Admit(login).refused; }
    void Fail(const QString& login) {
        ASSERT_FALSE(Refused(login));
        lockout.RecordFailure(login);
    }
    void Succeed(const QString& login) {
        ASSERT_FALSE(Refused(login));
        lockout.RecordSuccess(login);
    }

    steady_clock::time_point now = steady_clock::time_point() + seconds(1000);
    LoginLockout lockout;
};

TEST_F(Lockout, ThirdFailureAnywhereLocksEveryLoginForThreeMinutes) {
    lockout.RecordFailure("a");
    lockout.RecordFailure("b");
    const LoginLockout::failure_t third = lockout.RecordFailure("");
    EXPECT_TRUE(third.daemonLocked);
    EXPECT_FALSE(third.loginLocked);
    for (const char* login : {"a", "b", "admin", ""}) EXPECT_TRUE(Refused(login)) << login;

    now += seconds(179);
    EXPECT_TRUE(Refused("admin"));
    now += seconds(1);
    const LoginLockout::admission_t admission = lockout.Admit("admin");
    EXPECT_FALSE(admission.refused);
    EXPECT_TRUE(admission.daemonUnlocked);
    EXPECT_FALSE(lockout.Admit("admin").daemonUnlocked);
}

TEST_F(Lockout, RefusedAttemptsDuringTheLockDoNotCount) {
    for (int i = 0; i < 3; ++i) lockout.RecordFailure("x");
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Refused("x"));
    now += seconds(180);
    // The counter starts from zero: two more failures do not lock again.
    Fail("y");
    Fail("z");
    EXPECT_FALSE(Refused("w"));
}

TEST_F(Lockout, AnySuccessResetsTheDaemonCounter) {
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
    Succeed("mallory");
    Fail("admin");
    EXPECT_TRUE(Refused("admin"));
    EXPECT_FALSE(Refused("mallory"));
    EXPECT_FALSE(Refused("other"));

    now += seconds(179);
    EXPECT_TRUE(Refused("admin"));
    now += seconds(1);
    const LoginLockout::admission_t admission = lockout.Admit("admin");
    EXPECT_FALSE(admission.refused);
    EXPECT_TRUE(admission.loginUnlocked);
}

TEST_F(Lockout, OnlyASuccessOfTheSameLoginResetsItsCounter) {
    Fail("admin");
    Fail("admin");
    Succeed("admin");
    Fail("admin");
    Succeed("mallory");
    Fail("admin");
    EXPECT_FALSE(Refused("admin"));
    const LoginLockout::failure_t third = lockout.RecordFailure("admin");
    EXPECT_TRUE(third.loginLocked);
    EXPECT_FALSE(third.daemonLocked);
}

TEST_F(Lockout, FloodingWithNewNamesDoesNotLiftALockedLogin) {
    Fail("admin");
    Fail("admin");
    Succeed("mallory");
    Fail("admin");
    ASSERT_TRUE(Refused("admin"));
    for (int i = 0; i < LoginLockout::kMaxTrackedLogins + 10; ++i) {
        lockout.RecordFailure("guess" + QString::number(i));
        lockout.RecordSuccess("mallory");
    }
    EXPECT_TRUE(Refused("admin"));
}

}  // namespace
