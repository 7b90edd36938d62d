#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <optional>

class QWindow;

// A window manager's close request to a window that one of the console's modal windows blocks (the main
// window while the account window is open over it): Qt drops such a request, and the user's close would be
// lost without a word. The filter closes the modal windows over it first; Qt then hands the request to a
// window that nothing blocks any more, and the main window asks as it always does.
class ModalCloseFilter : public QAbstractNativeEventFilter {
  public:
    // The X atoms that name a close request: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
    struct atoms_t {
        std::uint32_t protocols = 0;
        std::uint32_t deleteWindow = 0;
    };

    explicit ModalCloseFilter(atoms_t atoms);

    // A filter for the X server that the application shows its windows on, or none where the platform is
    // another (the requests are then the platform's own affair) or the atoms cannot be read (logged).
    static std::unique_ptr<ModalCloseFilter> ForPlatform();

    // The window that an X event asks to close, or none when it is no close request.
    static std::optional<std::uint32_t> CloseRequested(const void* xcbEvent, atoms_t atoms);

    // Closes the modal windows that stand over `target`, the topmost first, until none is left over it or
    // one stays open.
    static void CloseModalsOver(QWindow* target);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

  private:
    atoms_t atoms_;
};
