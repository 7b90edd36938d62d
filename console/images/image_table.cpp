/*
 * Lists the console's screen images and its window icon. Each entry pairs a resource path, a side
 * in device-independent pixels, the backdrop it sits on, a note of its use and its drawing. The
 * list is built on the first call to ScreenImages and the icon on the first call to WindowIcon,
 * and both are kept for the life of the program, with each call returning a reference into them.
 * PixelRatio reads the @2x, @3x or @4x in a path, which Render multiplies into the pixel size, and
 * BackdropColour gives the palette colour of each backdrop.
 */
#include "image_table.h"

#include <QRegularExpression>

#include "image_palette.h"

namespace console_images {

namespace {

using namespace palette;
using namespace glyph;

// Sizes: 12 for the small arrows of lists, 16 for the images of window and form buttons, 18 for action
// links and the marks in rows, 24 for the navigation, task tiles and the footer, 48 for the mode tiles
// and the logo.
std::vector<image_entry_t> MakeScreenImages() {
    // Short names for the backdrops most entries use; the one settings tile spells out
    // Backdrop::kTile.
    const Backdrop page = Backdrop::kPage;
    const Backdrop panel = Backdrop::kPanel;
    const Backdrop dark = Backdrop::kDarkSlate;
    const Backdrop bar = Backdrop::kBlueBar;
    return {
        {"res/alert.png", 18, page, "block action; failed login", OnDisc(kBlockRed, Exclamation)},
        {"res/allow.png", 18, page, "allow action; login success", OnDisc(kAllowGreen, Tick)},
        {"res/status_warning.png", 18, page, "notify action", WarningSign()},
        {"res/check_button_off.png", 18, page, "login check box, under the on image", CheckBox(false)},
        {"res/check_button_on.png", 18, page, "login check box: ticked", CheckBox(true)},
        {"res/status_enabled.png", 18, page, "filter row: filtering on", Lamp(kAllowGreen)},
        {"res/status_disabled.png", 18, page, "filter row: filtering off", Lamp(kMutedGrey)},
        {"res/status_staged.png", 18, page, "filter row: a change not applied yet",
         OnDisc(kNotifyAmber, ArrowOutOfTray)},
        {"res/filterButton.png", 24, page, "journal filter button", OnRoundedSquare(kProductBlue, Funnel)},
        {"res/removeButton.png", 18, panel, "delete the current account", OnDisc(kBlockRed, Minus)},

        {"res/icons/WDL Logo@2x.png", 48, dark, "logo on the login screen", LogoMark()},
        {"res/icons/Mode-Private.png", 48, page, "mode tile default", OnDisc(kProductBlue, ShieldTick)},
        {"res/icons/mode_open@2x.png", 48, page, "mode tile: public network", OnDisc(kProductBlue, Globe)},
        {"res/icons/mode_user_settings@2x.png", 48, page, "mode tile: private network",
         OnDisc(kProductBlue, House)},
        {"res/icons/mode_private@2x.png", 48, page, "mode tile: protected network",
         OnDisc(kProductBlue, ShieldTick)},
        {"res/icons/mode_off@2x.png", 48, page, "mode tile: firewall off", OnDisc(kMutedGrey, Power)},
        {"res/icons/window-close.png", 16, bar, "window button: close", Plain(Cross, kWhite)},
        {"res/icons/window-maximize.png", 16, bar, "window button: maximise", Plain(Square, kWhite)},
        {"res/icons/window-minimize.png", 16, bar, "window button: minimise", Plain(Dash, kWhite)},
        {"res/icons/settings@2x.png", 24, dark, "navigation: settings", Plain(Gear, kWhite)},
        {"res/icons/users@2x.png", 24, dark, "navigation: accounts", Plain(TwoPeople, kWhite)},
        {"res/icons/hidemenu.png", 16, dark, "hide the navigation panel", Plain(DoubleChevronLeft, kWhite)},
        {"res/icons/navigation-exit@2x.png", 24, dark, "navigation: log out", Plain(DoorExit, kWhite)},
        {"res/icons/navigation-log@2x.png", 24, dark, "navigation: journals", Plain(Document, kWhite)},
        {"res/icons/navigation-monitoring@2x.png", 24, dark, "navigation: control panel",
         Plain(Gauge, kWhite)},
        {"res/icons/navigation-networkfilter@2x.png", 24, dark, "navigation: network filters",
         Plain(BrickWall, kWhite)},
        {"res/icons/navigation-template@2x.png", 24, dark, "navigation: reference books",
         Plain(OpenBook, kWhite)},
        {"res/icons/general-add.png", 18, page, "link: create, add", Plain(Plus, kLinkBlue)},
        {"res/icons/general-close.png", 16, page, "search field: clear", Plain(Cross, kTextGrey)},
        {"res/icons/general-close@2x.png", 16, panel, "edit panel: close", Plain(Cross, kTextGrey)},
        {"res/icons/general-connection@2x.png", 24, page, "task: active connections",
         Plain(ExchangeArrows, kProductBlue)},
        {"res/icons/general-connection-allow@2x.png", 24, page, "task: allow a connection",
         WithVerdict(ExchangeArrows, kProductBlue, Verdict::kAllow)},
        {"res/icons/general-connection-block@2x.png", 24, page, "task: block a connection",
         WithVerdict(ExchangeArrows, kProductBlue, Verdict::kBlock)},
        {"res/icons/general-connection-block.png", 18, page, "link: block the connections",
         WithVerdict(ExchangeArrows, kLinkBlue, Verdict::kBlock)},
        {"res/icons/general-delete.png", 18, page, "link and row: delete", Plain(TrashCan, kBlockRed)},
        {"res/icons/general-delete@2x.png", 16, panel, "edit panel: delete", Plain(TrashCan, kBlockRed)},
        {"res/icons/general-download@2x.png", 24, page, "task: load settings",
         Plain(ArrowIntoTray, kProductBlue)},
        {"res/icons/general-levelup.png", 18, page, "item form: back to the list",
         Plain(LevelUpArrow, kLinkBlue)},
        {"res/icons/general-lock@2x.png", 18, page, "read-only filter row", Plain(Padlock, kTextGrey)},
        {"res/icons/general-port-block@2x.png", 24, page, "task: hide ports",
         WithVerdict(NetworkPort, kProductBlue, Verdict::kBlock)},
        {"res/icons/general-preferences.png", 18, page, "link: expert settings", Plain(Sliders, kLinkBlue)},
        {"res/icons/general-reset.png", 18, page, "link: cancel the changes",
         Plain(CircularArrow, kLinkBlue)},
        {"res/icons/general-reset@4x.png", 16, page, "journal filter: reset",
         OnDisc(kProductBlue, CircularArrow)},
        {"res/icons/general-save.png", 18, page, "item form: save", Plain(FloppyDisk, kLinkBlue)},
        {"res/icons/general-search.png", 16, page, "search field: search", Plain(Magnifier, kTextGrey)},
        {"res/icons/general-settings.png", 24, Backdrop::kTile, "mode tile: settings",
         Plain(Gear, kTextGrey)},
        {"res/icons/general-start@4x.png", 16, page, "self-test: start", OnDisc(kProductBlue, Play)},
        {"res/icons/general-upload.png", 18, page, "link: apply the changes",
         Plain(ArrowOutOfTray, kLinkBlue)},
        {"res/icons/general-upload@2x.png", 24, page, "task: save settings to a file",
         Plain(ArrowOutOfTray, kProductBlue)},
        {"res/icons/auxiliary-arrow-down.png", 12, page, "row opened; drop-down menu",
         Plain(TriangleDown, kTextGrey)},
        {"res/icons/auxiliary-arrow-right.png", 12, page, "row closed", Plain(TriangleRight, kTextGrey)},
        {"res/icons/auxiliary-arrow-full-down.png", 12, page, "sorted down", Plain(FullArrowDown, kTextGrey)},
        {"res/icons/auxiliary-arrow-full-up.png", 12, page, "sorted up", Plain(FullArrowUp, kTextGrey)},
        {"res/icons/auxiliary-arrow-full-down@3x.png", 16, panel, "edit panel: move the filter down",
         Plain(FullArrowDown, kTextGrey)},
        {"res/icons/auxiliary-arrow-full-up@3x.png", 16, panel, "edit panel: move the filter up",
         Plain(FullArrowUp, kTextGrey)},

        {"res/newpack/auxiliary/white/firewall-internet.png", 24, bar, "footer: public network",
         Plain(Globe, kWhite)},
        {"res/newpack/auxiliary/white/firewall-custom.png", 24, bar, "footer: private network",
         Plain(House, kWhite)},
        {"res/newpack/auxiliary/white/firewall-vpn.png", 24, bar, "footer: protected network",
         Plain(ShieldTick, kWhite)},
        {"res/newpack/auxiliary/white/firewall-off.png", 24, bar, "footer: firewall off",
         Plain(Power, kWhite)},
        {"res/newpack/auxiliary/white/firewall-notraffic.png", 24, bar, "footer: all traffic blocked",
         Plain(NoEntry, kWhite)},
        {"res/newpack/modes/firewall-notraffic.png", 48, page, "mode tile: all traffic blocked",
         OnDisc(kBlockRed, NoEntry)},
    };
}

}  // namespace

QColor BackdropColour(Backdrop backdrop) {
    switch (backdrop) {
        case Backdrop::kPage:
            return palette::kWhite;
        case Backdrop::kPanel:
            return palette::kPanelGrey;
        case Backdrop::kTile:
            return palette::kTileGrey;
        case Backdrop::kDarkSlate:
            return palette::kDarkSlate;
        case Backdrop::kBlueBar:
            return palette::kProductBlue;
    }
    // Reached only by a value outside the five enumerators, which falls back to white, as a page
    // does.
    return palette::kWhite;
}

int PixelRatio(const QString& path) {
    static const QRegularExpression ratio(QStringLiteral("@([2-4])x\\.[^./]+$"));
    const QRegularExpressionMatch match = ratio.match(path);
    // captured(1) is the single digit alone, so toInt here always yields 2, 3 or 4.
    return match.hasMatch() ? match.captured(1).toInt() : 1;
}

const std::vector<image_entry_t>& ScreenImages() {
    // Built on the first call, which C++ makes thread-safe; every later call returns the same
    // vector, which is never changed, so references into it stay valid.
    static const std::vector<image_entry_t> images = MakeScreenImages();
    return images;
}

const image_entry_t& WindowIcon() {
    // A bare name with no ratio, so it renders at 256 pixels and the writer puts it at the top of
    // its folder; it shares LogoMark with the login screen's logo.
    static const image_entry_t icon{"WDL_Logo_blue.png", 256, Backdrop::kPage, "window icon", LogoMark()};
    return icon;
}

}  // namespace console_images
