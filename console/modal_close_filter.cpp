#include "modal_close_filter.h"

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

}  // namespace

ModalCloseFilter::ModalCloseFilter(atoms_t atoms) : atoms_(atoms) {}

std::unique_ptr<ModalCloseFilter> ModalCloseFilter::ForPlatform() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    // A connection of its own, for the two atoms only: Qt's is not reachable through its public interface.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    atoms_t atoms;
    if (!xcb_connection_has_error(connection)) {
        atoms.protocols = InternAtom(connection, "WM_PROTOCOLS");
        atoms.deleteWindow = InternAtom(connection, "WM_DELETE_WINDOW");
    }
    xcb_disconnect(connection);
    if (atoms.protocols == 0 || atoms.deleteWindow == 0) {
        qCWarning(lcConsoleStart) << "Cannot read the X server's close requests: a close of a window behind "
                                     "an open one stays unanswered";
        return nullptr;
    }
    return std::make_unique<ModalCloseFilter>(atoms);
}

std::optional<std::uint32_t> ModalCloseFilter::CloseRequested(const void* xcbEvent, atoms_t atoms) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The high bit tells an event that another client sent, as a window manager sends this one.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return std::nullopt;
    const auto* message = static_cast<const xcb_client_message_event_t*>(xcbEvent);
    if (message->format != 32 || message->type != atoms.protocols ||
        message->data.data32[0] != atoms.deleteWindow)
        return std::nullopt;
    return message->window;
}

void ModalCloseFilter::CloseModalsOver(QWindow* target) {
    while (QWindow* modal = QGuiApplication::modalWindow()) {
        // As Qt blocks: a window modal to the application, or to the target or a window of its own.
        if (modal == target || (modal->modality() != Qt::ApplicationModal &&
                                !target->isAncestorOf(modal, QWindow::IncludeTransients)))
            return;
        modal->close();
        if (modal->isVisible()) return;
    }
}

bool ModalCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/) {
    if (eventType != "xcb_generic_event_t") return false;
    const std::optional<std::uint32_t> id = CloseRequested(message, atoms_);
    if (!id) return false;
    if (QWindow* target = WindowOf(*id)) CloseModalsOver(target);
    // Qt goes on with the request, to the window's own close.
    return false;
}
