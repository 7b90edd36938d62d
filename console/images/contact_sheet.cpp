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
constexpr int kSwatchesWidth = 2 * kPadding + 48 + 2 * kPadding + 96 + kPadding;
constexpr int kLabelWidth = 300;
constexpr int kCellWidth = kSwatchesWidth + kLabelWidth;
constexpr int kTitleHeight = 40;

int SwatchSide(int pixels) {
    return pixels + 2 * kPadding;
}

int CellHeight(const image_spec_t& spec) {
    return std::max(SwatchSide(spec.size * PixelRatio(spec.path)), 44) + kPadding;
}

// Paints an image centred on a square of its backdrop; the image's own ratio decides its painted size.
void PaintSwatch(QPainter& painter, QPoint corner, int side, const QColor& backdrop, const QImage& image) {
    painter.fillRect(QRect(corner, QSize(side, side)), backdrop);
    const QSizeF painted = QSizeF(image.size()) / image.devicePixelRatio();
    painter.drawImage(
        QPointF(corner.x() + (side - painted.width()) / 2, corner.y() + (side - painted.height()) / 2),
        image);
}

void PaintCell(QPainter& painter, QPoint corner, const image_spec_t& spec) {
    const QColor backdrop = BackdropColour(spec.backdrop);
    const int ratio = PixelRatio(spec.path);
    const QImage image = Render(spec);
    PaintSwatch(painter, corner, SwatchSide(spec.size), backdrop, image);
    if (ratio > 1) {
        QImage atPixels = image;
        atPixels.setDevicePixelRatio(1);
        PaintSwatch(painter, corner + QPoint(SwatchSide(std::min(spec.size, 48)) + kPadding, 0),
                    SwatchSide(spec.size * ratio), backdrop, atPixels);
    }
    const QRect label(corner.x() + std::max(kSwatchesWidth, SwatchSide(spec.size) + kPadding), corner.y(),
                      kLabelWidth, CellHeight(spec));
    painter.setPen(palette::kDarkSlate);
    QFont name = painter.font();
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(label.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(name).elidedText(spec.path, Qt::ElideMiddle, kLabelWidth - kPadding));
    name.setBold(false);
    painter.setFont(name);
    const QString size =
        ratio > 1 ? QStringLiteral("%1 px, @%2x: %3 px").arg(spec.size).arg(ratio).arg(spec.size * ratio)
                  : QStringLiteral("%1 px").arg(spec.size);
    painter.setPen(palette::kTextGrey);
    painter.drawText(label.adjusted(0, 22, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(name).elidedText(size + QStringLiteral(" · ") + QString::fromUtf8(spec.use),
                                                   Qt::ElideRight, kLabelWidth - kPadding));
}

}  // namespace

QImage ContactSheet() {
    std::vector<const image_spec_t*> specs;
    for (const image_spec_t& spec : ScreenImages()) specs.push_back(&spec);
    const int rows = (static_cast<int>(specs.size()) + kColumns - 1) / kColumns;
    std::vector<int> rowHeights(rows, 0);
    for (size_t i = 0; i < specs.size(); ++i) {
        int& height = rowHeights[i / kColumns];
        height = std::max(height, CellHeight(*specs[i]));
    }
    const image_spec_t& icon = WindowIcon();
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
            .arg(specs.size()));
    int y = kMargin + kTitleHeight;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t index = static_cast<size_t>(row * kColumns + column);
            if (index < specs.size()) PaintCell(painter, {kMargin + column * kCellWidth, y}, *specs[index]);
        }
        y += rowHeights[row];
    }
    PaintCell(painter, {kMargin, y + kMargin}, icon);
    return sheet;
}

}  // namespace console_images
