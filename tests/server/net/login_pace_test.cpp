#include "login_pace.h"

#include <gtest/gtest.h>

namespace {

constexpr uid_t kRoot = 0;

// Successes of one product account count from every local account together; attempts that nobody knew
// the password for use up nothing of it.
TEST(LoginPace, AProductAccountIsLoggedIntoABurstAndThenOnceEveryInterval) {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    LoginPace pace([&] { return now; });
    for (uid_t account = 1000; account < 1000 + LoginPace::kBurst; ++account) {
        ASSERT_TRUE(pace.Admit(account, "user"));
        pace.Succeeded(account, "user");
    }
    EXPECT_FALSE(pace.Admit(2000, "user"));
    EXPECT_TRUE(pace.Admit(kRoot, "user")) << "root is not paced";
    EXPECT_TRUE(pace.Admit(2000, "admin")) << "another product account is paced apart";
    now += LoginPace::kInterval;
    EXPECT_TRUE(pace.Admit(2001, "user"));
    pace.Succeeded(2001, "user");
    EXPECT_FALSE(pace.Admit(2001, "user"));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(pace.Admit(2002, "guest")) << "failed attempts use up nothing";
    for (int i = 0; i < 100; ++i) pace.Succeeded(kRoot, "guest");
    EXPECT_TRUE(pace.Admit(2002, "guest")) << "root's logins use up nothing";
}

}  // namespace
