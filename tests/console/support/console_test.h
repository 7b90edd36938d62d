#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "console_test_access.h"
#include "fake_server.h"
#include "wrap_tcp_client.h"

// A test of the console's objects and models against a fake server: the one server client points at
// `server` from the start, and LogIn() makes it logged in. The requests that a scenario sends are then
// server.Calls() / server.Requests(); the answers are scripted with server.Answer() or server.OnRequest().
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Logs in as a user with `role` (1 administrator, 2 user, 4 auditor) and forgets the requests that took.
    void LogIn(int role = 1);

    FakeServer server;
    std::shared_ptr<WrapTcpClient> client;
};
