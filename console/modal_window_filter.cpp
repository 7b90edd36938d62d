#include "modal_window_filter.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "console_log.h"

namespace {

// An atom's number, which is the X server's for every connection to it; 0 when it cannot be read.
std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, /*only_if_exists=*/0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The shown top-level window of that X window id, or null.
QWindow* WindowOf(std::uint32_t id) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == id) return window;
    return nullptr;
}

// The base of the ids of the console's X windows, or none while it shows none.
std::optional<std::uint32_t> OwnIds(std::uint32_t idMask) {
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) return static_cast<std::uint32_t>(window->winId()) & ~idMask;
    return std::nullopt;
}

}  // namespace

ModalWindowFilter::ModalWindowFilter(x_server_t server) : server_(server) {}

std::unique_ptr<ModalWindowFilter> ModalWindowFilter::ForPlatform() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    // A connection of its own, for what every client of the server reads alike: Qt's is not reachable
    // through its public interface.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    x_server_t server;
    if (!xcb_connection_has_error(connection)) {
        server.protocols = InternAtom(connection, "WM_PROTOCOLS");
        server.deleteWindow = InternAtom(connection, "WM_DELETE_WINDOW");
        server.idMask = xcb_get_setup(connection)->resource_id_mask;
    }
    xcb_disconnect(connection);
    if (server.protocols == 0 || server.deleteWindow == 0 || server.idMask == 0) {
        qCWarning(lcConsoleStart) << "Cannot read the X server: a close of a window behind an open one stays "
                                     "unanswered";
        return nullptr;
    }
    return std::make_unique<ModalWindowFilter>(server);
}

std::optional<std::uint32_t> ModalWindowFilter::CloseRequested(const void* xcbEvent, x_server_t server) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The high bit tells an event that another client sent, as a window manager sends this one.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
    const auto* message = static_cast<const xcb_client_message_event_t*>(xcbEvent);
    if (message->format != 32 || message->type != server.protocols ||
        message->data.data32[0] != server.deleteWindow)
        return std::nullopt;
    return message->window;
}

bool ModalWindowFilter::IsLostLookUp(const void* xcbEvent, std::uint32_t ownIds, x_server_t server) {
    const auto* error = static_cast<const xcb_generic_error_t*>(xcbEvent);
    return error->response_type == 0 && error->error_code == XCB_WINDOW &&
           error->major_code == XCB_TRANSLATE_COORDINATES && (error->resource_id & ~server.idMask) != ownIds;
}

void ModalWindowFilter::CloseModalsOver(QWindow* target) {
    while (QWindow* modal = QGuiApplication::modalWindow()) {
        // As Qt blocks: a window modal to the application, or to the target or a window of its own.
        if (modal == target || (modal->modality() != Qt::ApplicationModal &&
                                !target->isAncestorOf(modal, QWindow::IncludeTransients)))
            return;
        modal->close();
        if (modal->isVisible()) return;
    }
}

bool ModalWindowFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/) {
    if (eventType != "xcb_generic_event_t") return false;
    if (static_cast<const xcb_generic_event_t*>(message)->response_type == 0) {
        const std::optional<std::uint32_t> ownIds = OwnIds(server_.idMask);
        return ownIds && IsLostLookUp(message, *ownIds, server_);
    }
    const std::optional<std::uint32_t> id = CloseRequested(message, server_);
    if (!id) return false;
    if (QWindow* target = WindowOf(*id)) CloseModalsOver(target);
    // Qt goes on with the request, to the window's own close.
    return false;
}
