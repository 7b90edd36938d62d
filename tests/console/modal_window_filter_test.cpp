/*
 * Tests ModalWindowFilter on hand-built XCB events. The pure classifiers, CloseRequested and
 * IsLostLookUp, are checked first, table by table, and then the native event filter runs on real
 * offscreen Qt windows. ClientMessage and Error fill only the fields the filter reads, and each
 * table case changes one field, so SCOPED_TRACE names the field at fault. The window tests stack
 * window-modal windows through the fixture. They check which windows nativeEventFilter closes,
 * that it returns false for a close request so Qt still handles it, and that it returns true for
 * the error of a lost look-up.
 */
#include "modal_window_filter.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

// The atoms only need to differ from one another and from kTakeFocus, so that a message's type and
// its first data word tell the cases apart.
constexpr ModalWindowFilter::x_server_t kServer{300, 301, 0x001fffff};
constexpr std::uint32_t kTakeFocus = 302;

xcb_client_message_event_t ClientMessage(std::uint32_t window, std::uint32_t type, std::uint32_t protocol) {
    // Value-initialised, so every field not set below stays zero and cannot make a case pass or
    // fail by chance.
    xcb_client_message_event_t message{};
    // As a window manager sends it: the high bit tells an event that another client sent.
    message.response_type = XCB_CLIENT_MESSAGE | 0x80;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = protocol;
    return message;
}

// The expected window is the id that CloseRequested should report, or nullopt when the event is no
// close request.
struct request_case_t {
    const char* name;
    xcb_client_message_event_t event;
    std::optional<std::uint32_t> window;
};

// Each case changes one field of a valid request. Clearing the sent bit still gives window 7. A
// byte-format message, another protocol, another message type or another event kind each give
// nullopt.
TEST(ModalWindowFilterTest, OnlyAWindowManagersDeleteWindowMessageIsACloseRequest) {
    xcb_client_message_event_t fromTheServer = ClientMessage(7, kServer.protocols, kServer.deleteWindow);
    fromTheServer.response_type = XCB_CLIENT_MESSAGE;
    xcb_client_message_event_t bytes = ClientMessage(7, kServer.protocols, kServer.deleteWindow);
    bytes.format = 8;
    xcb_client_message_event_t keyPress = ClientMessage(7, kServer.protocols, kServer.deleteWindow);
    keyPress.response_type = XCB_KEY_PRESS;
    const std::vector<request_case_t> cases = {
        {"a window manager's close request", ClientMessage(7, kServer.protocols, kServer.deleteWindow), 7u},
        {"the same, not marked as sent", fromTheServer, 7u},
        {"another protocol of the window manager's", ClientMessage(7, kServer.protocols, kTakeFocus),
         std::nullopt},
        {"a client message of another type", ClientMessage(7, kTakeFocus, kServer.deleteWindow),
         std::nullopt},
        {"a message of bytes", bytes, std::nullopt},
        {"another event", keyPress, std::nullopt},
    };
    for (const request_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModalWindowFilter::CloseRequested(&c.event, kServer), c.window);
    }
}

// Builds an X error as the filter sees it: response type 0 marks an error, major_code is the
// failed request and resource_id is the id it named.
xcb_generic_error_t Error(std::uint8_t code, std::uint8_t request, std::uint32_t resource) {
    xcb_generic_error_t error{};
    error.response_type = 0;
    error.error_code = code;
    error.major_code = request;
    error.resource_id = resource;
    return error;
}

// lost is what IsLostLookUp is expected to return for the error.
struct error_case_t {
    const char* name;
    xcb_generic_error_t error;
    bool lost;
};

// As the case names say, kFrame stands for another client's window and kOwnIds | 0x2e for one of
// the console's own. Only the first of these, on a failed TRANSLATE_COORDINATES with a window
// error, is a lost look-up.
TEST(ModalWindowFilterTest, OnlyALookUpThroughAnotherClientsWindowThatIsGoneIsALostLookUp) {
    constexpr std::uint32_t kOwnIds = 0x00400000;
    constexpr std::uint32_t kFrame = 0x002002ae;
    xcb_generic_error_t event = Error(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, kFrame);
    // Keeps every error field but gives a non-zero response type, so the event is no error at all
    // and must not count as lost.
    event.response_type = XCB_CLIENT_MESSAGE;
    const std::vector<error_case_t> cases = {
        {"a window manager's frame, gone", Error(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, kFrame), true},
        {"a window of the console's", Error(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, kOwnIds | 0x2e), false},
        {"another request on the frame", Error(XCB_WINDOW, XCB_CHANGE_PROPERTY, kFrame), false},
        {"another error of the look-up", Error(XCB_MATCH, XCB_TRANSLATE_COORDINATES, kFrame), false},
        {"no error", event, false},
    };
    for (const error_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModalWindowFilter::IsLostLookUp(&c.error, kOwnIds, kServer), c.lost);
    }
}

// The offscreen platform's windows, as the console's: a main window, and windows modal to it or to one
// another.
class ModalWindowFilterOnWindowsTest : public ::testing::Test {
  protected:
    // Every test starts with main shown and exposed, so main.winId() is a real window of the
    // platform.
    void SetUp() override { Show(main); }

    // On failure the ASSERT returns only from this helper, and the test then fails on its own
    // checks.
    static void Show(QWindow& window) {
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A window modal to `parent`, shown.
    std::unique_ptr<QWindow> ModalTo(QWindow* parent) {
        auto modal = std::make_unique<QWindow>();
        // The transient parent set before show is what a window-modal window blocks, so
        // ModalTo(&main) and then ModalTo(account) form a stack over main.
        modal->setTransientParent(parent);
        modal->setModality(Qt::WindowModal);
        Show(*modal);
        return modal;
    }

    // A fixture member, so it outlives the modal windows that each test body owns and destroys
    // first.
    QWindow main;
};

// A close request for main, under two stacked modal windows: the filter hides both, returns false
// so Qt goes on to close main itself, and leaves no modal window active.
TEST_F(ModalWindowFilterOnWindowsTest, AClosedWindowBehindAModalOneClosesTheModalOnesOverItAndGoesOn) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    const std::unique_ptr<QWindow> calendar = ModalTo(account.get());
    ModalWindowFilter filter(kServer);
    xcb_client_message_event_t request =
        ClientMessage(static_cast<std::uint32_t>(main.winId()), kServer.protocols, kServer.deleteWindow);

    // Qt goes on with the request, to the main window's own close.
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &request, nullptr));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_FALSE(account->isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST_F(ModalWindowFilterOnWindowsTest, OnlyTheModalWindowsOverTheClosedOneClose) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    const std::unique_ptr<QWindow> calendar = ModalTo(account.get());
    // The window asked to close is the modal one at the top: Qt closes it itself.
    ModalWindowFilter::CloseModalsOver(calendar.get());
    // calendar has nothing modal over it, so the call leaves it for Qt to close.
    EXPECT_TRUE(calendar->isVisible());
    // The one under it: the one over it closes.
    ModalWindowFilter::CloseModalsOver(account.get());
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(account->isVisible());

    // A window of its own, which no modal window blocks, closes none.
    QWindow other;
    Show(other);
    // other is blocked by no modal window, so account, modal only to main, stays shown.
    ModalWindowFilter::CloseModalsOver(&other);
    EXPECT_TRUE(account->isVisible());
}

// The offscreen platform numbers its windows from 1: a frame's id is another client's.
TEST_F(ModalWindowFilterOnWindowsTest, TheErrorOfALostLookUpIsDroppedAndEveryOtherPassesOn) {
    // Only the error that is both a failed look-up and on an id that is not the console's is
    // swallowed (true). The same look-up on main's own id, or another request on the frame, passes
    // on to Qt.
    ModalWindowFilter filter(kServer);
    xcb_generic_error_t lost = Error(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, 0x002002ae);
    xcb_generic_error_t own =
        Error(XCB_WINDOW, XCB_TRANSLATE_COORDINATES, static_cast<std::uint32_t>(main.winId()));
    xcb_generic_error_t other = Error(XCB_WINDOW, XCB_CHANGE_PROPERTY, 0x002002ae);

    EXPECT_TRUE(filter.nativeEventFilter("xcb_generic_event_t", &lost, nullptr));
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &own, nullptr));
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &other, nullptr));
}

TEST_F(ModalWindowFilterOnWindowsTest, WhatIsNoCloseRequestClosesNothing) {
    const std::unique_ptr<QWindow> account = ModalTo(&main);
    ModalWindowFilter filter(kServer);
    const auto id = static_cast<std::uint32_t>(main.winId());
    xcb_client_message_event_t takeFocus = ClientMessage(id, kServer.protocols, kTakeFocus);
    xcb_client_message_event_t request = ClientMessage(id, kServer.protocols, kServer.deleteWindow);
    xcb_client_message_event_t unknownWindow =
        ClientMessage(id + 1000, kServer.protocols, kServer.deleteWindow);

    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &takeFocus, nullptr));
    // A valid close request under another platform's event type name: the filter must not read the
    // bytes as XCB.
    EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &request, nullptr));
    // id + 1000 names no window of this process, so there is no window to close modal ones over.
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &unknownWindow, nullptr));
    EXPECT_TRUE(account->isVisible());
}

}  // namespace
