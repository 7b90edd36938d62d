/*
 * Paints one sheet of every screen image in a three-column grid, with the window icon below it.
 * Every row's height, the tallest CellHeight in that row, is found first, so the sheet's height is
 * known before painting. Each cell paints the image on its backdrop at entry.size. When PixelRatio
 * is above 1, a second swatch shows the image at its pixel size. Beside the swatches go the path
 * in bold, then the size and use text, both elided to fit the label.
 */
#include "contact_sheet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "image_palette.h"
#include "image_rendering.h"
#include "image_table.h"

namespace console_images {

namespace {

constexpr int kColumns = 3;
constexpr int kMargin = 16;
constexpr int kPadding = 8;
// 16 + 48 + 16 + 96 + 8 = 184, so a cell is 184 + 300 = 484 wide and the sheet is 2·16 + 3·484 =
// 1484 wide.
constexpr int kSwatchesWidth = 2 * kPadding + 48 + 2 * kPadding + 96 + kPadding;
constexpr int kLabelWidth = 300;
constexpr int kCellWidth = kSwatchesWidth + kLabelWidth;
constexpr int kTitleHeight = 40;

// An image of 24 px gets a 40 px square.
int SwatchSide(int pixels) {
    return pixels + 2 * kPadding;
}

int CellHeight(const image_entry_t& entry) {
    // The height comes from the pixel size with padding, at least 44, plus a gap of 8. For
    // example, size 24 at ratio 2 gives 48 + 16 = 64, so 72; size 16 at ratio 1 gives 32, raised
    // to 44, so 52.
    return std::max(SwatchSide(entry.size * PixelRatio(entry.path)), 44) + kPadding;
}

// Paints an image centred on a square of its backdrop; the image's own ratio decides its painted size.
void PaintSwatch(QPainter& painter, QPoint corner, int side, const QColor& backdrop, const QImage& image) {
    painter.fillRect(QRect(corner, QSize(side, side)), backdrop);
    // The image's device pixel ratio sets the painted size: a 96-pixel image at ratio 2 is painted
    // 48 wide.
    const QSizeF painted = QSizeF(image.size()) / image.devicePixelRatio();
    painter.drawImage(
        QPointF(corner.x() + (side - painted.width()) / 2, corner.y() + (side - painted.height()) / 2),
        image);
}

void PaintCell(QPainter& painter, QPoint corner, const image_entry_t& entry) {
    const QColor backdrop = BackdropColour(entry.backdrop);
    const int ratio = PixelRatio(entry.path);
    const QImage image = Render(entry);
    PaintSwatch(painter, corner, SwatchSide(entry.size), backdrop, image);
    if (ratio > 1) {
        QImage atPixels = image;
        // With its ratio reset to 1, the copy is painted at its full pixel size.
        atPixels.setDevicePixelRatio(1);
        // The second swatch starts past the first swatch, capped at 48, plus padding: size 24 puts
        // it 40 + 8 = 48 to the right.
        PaintSwatch(painter, corner + QPoint(SwatchSide(std::min(entry.size, 48)) + kPadding, 0),
                    SwatchSide(entry.size * ratio), backdrop, atPixels);
    }
    // The label starts at 184, or further right when the first swatch and its padding are wider.
    const QRect label(corner.x() + std::max(kSwatchesWidth, SwatchSide(entry.size) + kPadding), corner.y(),
                      kLabelWidth, CellHeight(entry));
    painter.setPen(palette::kDarkSlate);
    QFont name = painter.font();
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(label.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(name).elidedText(entry.path, Qt::ElideMiddle, kLabelWidth - kPadding));
    name.setBold(false);
    painter.setFont(name);
    const QString size =
        ratio > 1 ? QStringLiteral("%1 px, @%2x: %3 px").arg(entry.size).arg(ratio).arg(entry.size * ratio)
                  : QStringLiteral("%1 px").arg(entry.size);
    painter.setPen(palette::kTextGrey);
    painter.drawText(
        label.adjusted(0, 22, 0, 0), Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(name).elidedText(size + QStringLiteral(" · ") + QString::fromUtf8(entry.use),
                                      Qt::ElideRight, kLabelWidth - kPadding));
}

}  // namespace

QImage ContactSheet() {
    std::vector<const image_entry_t*> entries;
    for (const image_entry_t& entry : ScreenImages()) entries.push_back(&entry);
    // Rounds up: 7 entries need 3 rows.
    const int rows = (static_cast<int>(entries.size()) + kColumns - 1) / kColumns;
    std::vector<int> rowHeights(rows, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        int& height = rowHeights[i / kColumns];
        height = std::max(height, CellHeight(*entries[i]));
    }
    const image_entry_t& icon = WindowIcon();
    // The height is made of the top margin, the title, a margin before the icon and the icon's
    // cell, plus the rows added below.
    int height = kMargin + kTitleHeight + kMargin + CellHeight(icon);
    for (const int rowHeight : rowHeights) height += rowHeight;

    QImage sheet(2 * kMargin + kColumns * kCellWidth, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(palette::kWhite);
    QPainter painter(&sheet);
    // Smooth scaling, as the screens' images scale a name with a ratio down on an ordinary display.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(palette::kDarkSlate);
    painter.drawText(
        QRect(kMargin, kMargin, sheet.width() - 2 * kMargin, kTitleHeight), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("The console's %1 images and its window icon: each on its backdrop at its size "
                       "in device-independent pixels, then at its pixel size when its name gives a "
                       "ratio.")
            .arg(entries.size()));
    int y = kMargin + kTitleHeight;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t index = static_cast<size_t>(row * kColumns + column);
            // The last row may be partly filled.
            if (index < entries.size())
                PaintCell(painter, {kMargin + column * kCellWidth, y}, *entries[index]);
        }
        y += rowHeights[row];
    }
    // The icon goes in the first column, one margin below the last row.
    PaintCell(painter, {kMargin, y + kMargin}, icon);
    return sheet;
}

}  // namespace console_images
