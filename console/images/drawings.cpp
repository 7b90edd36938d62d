/*
 * Builds whole images as closures that capture their glyph and colours by value and paint on the
 * 24-unit grid when given a painter already scaled to the image. Each composition fills its own
 * backdrop shape first, then paints a glyph shrunk about a point by PaintScaled, whose save and
 * restore hand the caller's transform back for the next step.
 */
#include "drawings.h"

#include <QPainter>
#include <QPainterPath>

#include "image_palette.h"

namespace console_images {

namespace {

constexpr double kCentre = kGrid / 2;

// Paints a glyph scaled around a point of the grid.
void PaintScaled(QPainter& painter, Glyph glyph, const QColor& colour, QPointF centre, double scale) {
    // Maps a glyph point p to centre + scale × (p − 12): for the verdict tick, at scale 0.5 about
    // (18.25, 18.25), the tick's start (6, 12.5) lands at (15.25, 18.5).
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-kCentre, -kCentre);
    glyph(painter, colour);
    painter.restore();
}

QPainterPath Disc(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Clears a disc of the image, so that a mark laid over a glyph stands apart from it.
void ClearDisc(QPainter& painter, QPointF centre, double radius) {
    painter.save();
    // Clear makes the covered pixels fully transparent whatever the brush, so the black only
    // supplies a fill.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(Disc(centre, radius), Qt::black);
    painter.restore();
}

}  // namespace

Drawing Plain(Glyph glyph, const QColor& colour) {
    return [glyph, colour](QPainter& painter) { glyph(painter, colour); };
}

Drawing OnDisc(const QColor& disc, Glyph glyph) {
    return [disc, glyph](QPainter& painter) {
        // Radius 11.5, half a unit inside the edge, so the antialiased rim stays within the image.
        painter.fillPath(Disc({kCentre, kCentre}, kCentre - 0.5), disc);
        PaintScaled(painter, glyph, palette::kWhite, {kCentre, kCentre}, 0.6);
    };
}

Drawing OnRoundedSquare(const QColor& square, Glyph glyph) {
    return [square, glyph](QPainter& painter) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5, 0.5, kGrid - 1, kGrid - 1), 4, 4);
        painter.fillPath(path, square);
        PaintScaled(painter, glyph, palette::kWhite, {kCentre, kCentre}, 0.65);
    };
}

Drawing WithVerdict(Glyph glyph, const QColor& colour, Verdict verdict) {
    return [glyph, colour, verdict](QPainter& painter) {
        const QPointF centre(18.25, 18.25);
        const double radius = 5.5;
        // The glyph gives up a little room to the mark.
        PaintScaled(painter, glyph, colour, {10.5, 10.5}, 0.875);
        // Erases a ring 1.5 units wider than the mark, so a clear gap surrounds the disc.
        ClearDisc(painter, centre, radius + 1.5);
        const bool allow = verdict == Verdict::kAllow;
        painter.fillPath(Disc(centre, radius), allow ? palette::kAllowGreen : palette::kBlockRed);
        PaintScaled(painter, allow ? glyph::Tick : glyph::Minus, palette::kWhite, centre, 0.5);
    };
}

Drawing WarningSign() {
    return [](QPainter& painter) {
        QPainterPath triangle;
        triangle.moveTo(12, 3);
        triangle.lineTo(22, 20.5);
        triangle.lineTo(2, 20.5);
        triangle.closeSubpath();
        painter.fillPath(triangle, palette::kNotifyAmber);
        // Stroking in the fill colour at width 2 rounds the three corners and widens the triangle
        // by one unit.
        painter.strokePath(triangle,
                           QPen(palette::kNotifyAmber, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        PaintScaled(painter, glyph::Exclamation, palette::kWhite, {12, 14}, 0.62);
    };
}

Drawing CheckBox(bool checked) {
    return [checked](QPainter& painter) {
        QPainterPath box;
        box.addRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
        // The same frame in both, so that the ticked box covers the clear one that a screen shows under it.
        painter.fillPath(box, checked ? palette::kCheckBlue : palette::kWhite);
        painter.strokePath(box, QPen(checked ? palette::kCheckBlue : palette::kMutedGrey, 1.5));
        if (checked) PaintScaled(painter, glyph::Tick, palette::kWhite, {kCentre, kCentre}, 0.85);
    };
}

Drawing Lamp(const QColor& colour) {
    return [colour](QPainter& painter) { painter.fillPath(Disc({kCentre, kCentre}, 7), colour); };
}

Drawing LogoMark() {
    return [](QPainter& painter) {
        // As in PaintScaled: scale 1.2 about the middle enlarges the shield from 4.5–19.5 by 3–21
        // to 3–21 by 1.2–22.8.
        painter.save();
        painter.translate(kCentre, kCentre);
        painter.scale(1.2, 1.2);
        painter.translate(-kCentre, -kCentre);
        const QPainterPath shield = glyph::ShieldOutline();
        painter.fillPath(shield, palette::kProductBlue);
        painter.strokePath(shield,
                           QPen(palette::kProductBlue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A wall of three courses of bricks inside a margin of the shield, the middle course laid half a
        // brick from the others.
        constexpr double kCourse = 3.4;
        constexpr double kJoint = 0.9;
        constexpr double kBrick = 6;
        QPainterPath wall;
        for (int course = 0; course < 3; ++course) {
            const double y = 6.6 + course * (kCourse + kJoint);
            // A brick and a joint together are 6.9: the outer courses start at −1.35, which puts a
            // joint astride x 12, and the middle one starts 3.45 further on, at 2.1, which puts a
            // brick there.
            const double first = course == 1 ? kCentre - kBrick / 2 - kJoint - kBrick
                                             : kCentre + kJoint / 2 - 2 * (kBrick + kJoint);
            for (double x = first; x < kGrid; x += kBrick + kJoint) {
                wall.addRoundedRect(QRectF(x, y, kBrick, kCourse), 0.6, 0.6);
            }
        }
        QTransform inset;
        inset.translate(kCentre, kCentre);
        inset.scale(0.74, 0.74);
        // Shrinks the shield to 0.74 about its middle and lowers it by 0.74 × 0.6 ≈ 0.44 of its
        // own units, leaving a blue margin round the wall.
        inset.translate(-kCentre, -kCentre + 0.6);
        painter.setClipPath(inset.map(shield));
        painter.fillPath(wall, palette::kWhite);
        // Restoring also drops the clip, so it never reaches later drawing.
        painter.restore();
    };
}

}  // namespace console_images
