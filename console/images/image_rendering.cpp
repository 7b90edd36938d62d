/*
 * Renders one table entry onto a clear premultiplied ARGB square and tags it with the ratio read
 * from its path.
 */
#include "image_rendering.h"

#include <QPainter>

#include "image_table.h"

namespace console_images {

QImage Render(const image_entry_t& entry) {
    const int ratio = PixelRatio(entry.path);
    const int pixels = entry.size * ratio;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // For example, a side of 48 at @2x gives 96 pixels and a scale of 4.
        painter.scale(pixels / kGrid, pixels / kGrid);
        entry.draw(painter);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace console_images
