#pragma once

#include <QImage>

namespace console_images {

// One picture of the whole set for people to judge it: every screen image and the window icon on the
// backdrop it is shown on, at its side in device-independent pixels and, for a name with a ratio, at its
// pixel size too, labelled with its name, size and use. Needs a GUI application for its fonts.
QImage ContactSheet();

}  // namespace console_images
