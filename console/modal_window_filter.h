#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <optional>

class QWindow;

// What Qt's X platform gets wrong around the console's modal windows (the wizards, the account window, the
// filter windows), mended where the X server's events come in:
// - a window manager's close request to a window that a modal window blocks (the main window while the
//   account window is open over it) is dropped by Qt, and the user's close would be lost without a word:
//   the filter closes the modal windows over it first, and Qt then hands the request to a window that
//   nothing blocks any more, which asks as it always does;
// - a modal window that hides under the pointer has Qt look up the window under the pointer, through the
//   window manager's frames, while the window manager takes the hidden window's frame away: the look-up
//   then fails on a window that is gone, which Qt handles, and its X error is no fault of the console's
//   (QTBUG-87141): the filter drops that error, and that one only.
class ModalWindowFilter : public QAbstractNativeEventFilter {
  public:
    // What the filter reads of the X server: the atoms that name a close request (a WM_PROTOCOLS client
    // message carrying WM_DELETE_WINDOW), and the bits of a resource id that tell its client's apart.
    struct x_server_t {
        std::uint32_t protocols = 0;
        std::uint32_t deleteWindow = 0;
        std::uint32_t idMask = 0;
    };

    explicit ModalWindowFilter(x_server_t server);

    // A filter for the X server that the application shows its windows on, or none where the platform is
    // another (its requests are then its own affair) or the server cannot be read (logged).
    static std::unique_ptr<ModalWindowFilter> ForPlatform();

    // The window that an X event asks to close, or none when it is no close request.
    static std::optional<std::uint32_t> CloseRequested(const void* xcbEvent, x_server_t server);

    // Whether an X event is the error of a look-up through a window that another client made (a window
    // manager's frame) and that was gone by then; `ownIds` is the base of the ids of the console's windows.
    static bool IsLostLookUp(const void* xcbEvent, std::uint32_t ownIds, x_server_t server);

    // Closes the modal windows that stand over `target`, the topmost first, until none is left over it or
    // one stays open.
    static void CloseModalsOver(QWindow* target);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

  private:
    x_server_t server_;
};
