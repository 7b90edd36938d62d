#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "drawings.h"

namespace console_images {

// What a screen shows an image on: the contact sheet paints it there and the tests check that it
// stands out from it.
enum class Backdrop {
    kPage,       // white pages, lists and mode tiles
    kPanel,      // side panels and the current row
    kTile,       // an active or hovered tile
    kDarkSlate,  // the login screen and the navigation panel
    kBlueBar,    // the top bar and the footer
};

QColor BackdropColour(Backdrop backdrop);

struct image_entry_t {
    QString path;  // the name a screen uses, relative to the root documents ("res/icons/general-add.png")
    int size;      // its side in device-independent pixels, as the screens show it
    Backdrop backdrop;
    const char* use;  // where the screens show it, for people looking at the set
    Drawing draw;
};

// The pixel ratio that Qt reads from a name: 2, 3 or 4 for a name with "@2x", "@3x" or "@4x" before
// its extension, else 1.
int PixelRatio(const QString& path);

// Every image that the screens name, each once.
const std::vector<image_entry_t>& ScreenImages();

// The window icon, which is installed beside the program rather than compiled in.
const image_entry_t& WindowIcon();

}  // namespace console_images
