#include "modal_close_filter.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

constexpr ModalCloseFilter::atoms_t kAtoms{300, 301};
constexpr std::uint32_t kTakeFocus = 302;

xcb_client_message_event_t ClientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t protocol) {
    xcb_client_message_event_t message{};
    // As a window manager sends it: the high bit tells an event that another client sent.
    message.response_type = XCB_CLIENT_MESSAGE | 0x80;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = protocol;
    return message;
}

struct request_case_t {
    const char* name;
    xcb_client_message_event_t event;
    std::optional<std::uint32_t> window;
};

TEST(ModalCloseFilterTest, OnlyAWindowManagersDeleteWindowMessageIsACloseRequest) {
    xcb_client_message_event_t fromTheServer = ClientMessage(7, kAtoms.protocols, kAtoms.deleteWindow);
    fromTheServer.response_type = XCB_CLIENT_MESSAGE;
    xcb_client_message_event_t bytes = ClientMessage(7, kAtoms.protocols, kAtoms.deleteWindow);
    bytes.format = 8;
    xcb_client_message_event_t keyPress = ClientMessage(7, kAtoms.protocols, kAtoms.deleteWindow);
    keyPress.response_type = XCB_KEY_PRESS;
    const std::vector<request_case_t> cases = {
        {"a window manager's close request", ClientMessage(7, kAtoms.protocols, kAtoms.deleteWindow), 7u},
        {"the same, not marked as sent", fromTheServer, 7u},
        {"another protocol of the window manager's", ClientMessage(7, kAtoms.protocols, kTakeFocus),
         std::nullopt},
        {"a client message of another type", ClientMessage(7, kTakeFocus, kAtoms.deleteWindow), std::nullopt},
        {"a message of bytes", bytes, std::nullopt},
        {"another event", keyPress, std::nullopt},
    };
    for (const request_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModalCloseFilter::CloseRequested(&c.event, kAtoms), c.window);
    }
}

// The offscreen platform's windows, as the console's: a main window, and windows modal to it or to one
// another.
class ModalCloseFilterOnWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { Show(main); }

    static void Show(QWindow& window) {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A window modal to `parent`, shown.
    std::unique_ptr<QWindow> ModalTo(QWindow* parent) {
        auto modal = std::make_unique<QWindow>();
        modal->setTransientParent(parent);
        modal->setModality(Qt::WindowModal);
        Show(*modal);
        return modal;
    }

    QWindow main;
};

TEST_F(ModalCloseFilterOnWindowsTest, AClosedWindowBehindAModalOneClosesTheModalOnesOverItAndGoesOn) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    const std::unique_ptr<QWindow> calendar = ModalTo(account.get());
    ModalCloseFilter filter(kAtoms);
    xcb_client_message_event_t request =
        ClientMessage(static_cast<std::uint32_t>(main.winId()), kAtoms.protocols, kAtoms.deleteWindow);

    // Qt goes on with the request, to the main window's own close.
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &request, nullptr));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_FALSE(account->isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST_F(ModalCloseFilterOnWindowsTest, OnlyTheModalWindowsOverTheClosedOneClose) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    const std::unique_ptr<QWindow> calendar = ModalTo(account.get());
    // The window asked to close is the modal one at the top: Qt closes it itself.
    ModalCloseFilter::CloseModalsOver(calendar.get());
    EXPECT_TRUE(calendar->isVisible());
    // The one under it: the one over it closes.
    ModalCloseFilter::CloseModalsOver(account.get());
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(account->isVisible());

    // A window of its own, which no modal window blocks, closes none.
    QWindow other;
    Show(other);
    ModalCloseFilter::CloseModalsOver(&other);
    EXPECT_TRUE(account->isVisible());
}

TEST_F(ModalCloseFilterOnWindowsTest, WhatIsNoCloseRequestClosesNothing) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    ModalCloseFilter filter(kAtoms);
    const auto id = static_cast<std::uint32_t>(main.winId());
    xcb_client_message_event_t takeFocus = ClientMessage(id, kAtoms.protocols, kTakeFocus);
    xcb_client_message_event_t request = ClientMessage(id, kAtoms.protocols, kAtoms.deleteWindow);
    xcb_client_message_event_t unknownWindow =
        ClientMessage(id + 1000, kAtoms.protocols, kAtoms.deleteWindow);

    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &takeFocus, nullptr));
    EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &request, nullptr));
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &unknownWindow, nullptr));
    EXPECT_TRUE(account->isVisible());
}

}  // namespace
