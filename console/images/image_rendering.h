#pragma once

#include <QImage>

namespace console_images {

struct image_entry_t;

// The image at its pixel size (its side times the ratio in its name) on a clear background, with that
// ratio recorded, so that painting it shows it at its side in device-independent pixels.
QImage Render(const image_entry_t& entry);

}  // namespace console_images
