/*
 * Test fixture steps: each test gets a fresh process-wide client pointed at its own FakeServer,
 * which is dropped again afterwards.
 */
#include "console_test.h"

void ConsoleTest::SetUp() {
    client = ConsoleTestAccess::UseServer(server.Endpoint());
}

void ConsoleTest::TearDown() {
    client.reset();
    ConsoleTestAccess::ForgetClient();
}

void ConsoleTest::LogIn(int role) {
    server.SetUser(1, QStringLiteral("admin"), QStringLiteral("Администратор"), role);
    // Login gives an empty string on success; the role then comes from the server's "userinfo"
    // answer.
    ASSERT_EQ(client->Login(QStringLiteral("admin"), QStringLiteral("pw")), QString());
    ASSERT_EQ(client->GetRole(), role);
    // Leaves only the requests of the scenario itself in server.Requests().
    server.ClearRequests();
}
