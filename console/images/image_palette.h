#pragma once

#include <QColor>

// The few colours of the console's images, taken from the colours of the screens they sit on, so that
// a glyph matches the text, links and badges beside it.
namespace console_images::palette {

// The product's blue: top bar and footer, dialog buttons, the logo, the network-mode badges.
inline const QColor kProductBlue{0x00, 0x93, 0xc4};
// Action links ("Создать", "Применить изменения", ...).
inline const QColor kLinkBlue{0x00, 0xa4, 0xcf};
// Ordinary text: neutral glyphs on light pages (search, close, sort arrows, lock).
inline const QColor kTextGrey{0x62, 0x62, 0x66};
// The login screen and the navigation panel.
inline const QColor kDarkSlate{0x43, 0x4d, 0x61};
// Check and radio marks.
inline const QColor kCheckBlue{0x58, 0xaf, 0xd3};
// Frames of empty boxes and the switched-off mode.
inline const QColor kMutedGrey{0x9a, 0x9e, 0xa8};
// Allow, notify, block: the same colours as the journal's action badges.
inline const QColor kAllowGreen{0x2d, 0xad, 0x65};
inline const QColor kNotifyAmber{0xfb, 0xb1, 0x37};
inline const QColor kBlockRed{0xef, 0x29, 0x25};
inline const QColor kWhite{0xff, 0xff, 0xff};
// Panels and the current row.
inline const QColor kPanelGrey{0xef, 0xef, 0xf0};
// Active tiles.
inline const QColor kTileGrey{0xe0, 0xe0, 0xe0};

}  // namespace console_images::palette
