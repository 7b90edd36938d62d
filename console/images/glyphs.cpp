/*
 * Draws each glyph as painter paths on the 24-unit grid, y growing downwards and angles in degrees
 * counter-clockwise from three o'clock. Helpers build paths from point lists, circles, rounded
 * boxes, arcs and open arrowheads. Most glyphs gather their parts as subpaths of one path and
 * stroke it once with a round-capped pen, and filled shapes go through Fill, which adds a thin
 * outline to round their corners. Glyphs draw in the painter's current transform and never change
 * it. Padlock alone switches the composition mode, and it restores it afterwards.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <initializer_list>

namespace console_images::glyph {

namespace {

constexpr double kCentre = kGrid / 2;

// Round caps and joins, and width kLine (2) unless another is given, so each line's ends reach
// half a width past its points.
QPen LinePen(const QColor& colour, double width = kLine) {
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width = kLine) {
    painter.strokePath(path, LinePen(colour, width));
}

// A filled shape whose corners are rounded by half a unit, like the ends of the lines.
void Fill(QPainter& painter, const QPainterPath& path, const QColor& colour) {
    // The 1-unit stroke over the fill grows the shape by half a unit and rounds each corner with
    // that radius.
    painter.fillPath(path, colour);
    painter.strokePath(path, LinePen(colour, 1));
}

QPainterPath Polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    for (const QPointF& point : points) {
        // The first point starts the path and the rest join it; an empty list gives an empty path.
        if (path.elementCount() == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path = Polyline(points);
    // Closing joins the last point to the first with a round join, rather than leaving two round
    // caps meeting at that corner.
    path.closeSubpath();
    return path;
}

QPainterPath Circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath RoundedBox(QRectF box, double radius = 2) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// An arc around a centre, angles in degrees counter-clockwise from three o'clock, as Qt counts them.
QPainterPath Arc(QPointF centre, double radius, double startAngle, double sweep) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // arcMoveTo puts the current position on the arc's start, so arcTo adds no line leading up to
    // it; a negative sweep turns clockwise on screen.
    path.arcMoveTo(box, startAngle);
    path.arcTo(box, startAngle, sweep);
    return path;
}

// An open arrowhead at a tip, pointing along the direction given in degrees (0 = right, 90 = up).
QPainterPath ArrowHead(QPointF tip, double direction, double length = 5) {
    const double kHalfOpening = 45;
    auto wing = [&](double offset) {
        // Each wing points back from the tip, 45° either side of the reverse direction, and y is
        // subtracted because it grows downwards: for tip (12, 4), direction 90 and length 6, the
        // wings end near (7.76, 8.24) and (16.24, 8.24).
        const double angle = qDegreesToRadians(direction + 180 + offset);
        return QPointF(tip.x() + length * std::cos(angle), tip.y() - length * std::sin(angle));
    };
    return Polyline({wing(-kHalfOpening), tip, wing(kHalfOpening)});
}

}  // namespace

void Cross(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{6, 6}, {18, 18}});
    path.addPath(Polyline({{18, 6}, {6, 18}}));
    Stroke(painter, path, colour);
}

void Square(QPainter& painter, const QColor& colour) {
    Stroke(painter, RoundedBox({6, 6, 12, 12}, 1.5), colour);
}

void Dash(QPainter& painter, const QColor& colour) {
    Stroke(painter, Polyline({{6, 17}, {18, 17}}), colour);
}

void DoubleChevronLeft(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{12, 6}, {6, 12}, {12, 18}});
    path.addPath(Polyline({{18, 6}, {12, 12}, {18, 18}}));
    Stroke(painter, path, colour);
}

void Plus(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{12, 5}, {12, 19}});
    path.addPath(Polyline({{5, 12}, {19, 12}}));
    Stroke(painter, path, colour);
}

void Minus(QPainter& painter, const QColor& colour) {
    // 2.5 wide, as is Tick; WithVerdict paints both at half size on its small disc.
    Stroke(painter, Polyline({{6, 12}, {18, 12}}), colour, 2.5);
}

void Tick(QPainter& painter, const QColor& colour) {
    Stroke(painter, Polyline({{6, 12.5}, {10.5, 17}, {18, 8}}), colour, 2.5);
}

void Exclamation(QPainter& painter, const QColor& colour) {
    // A 2.8-wide bar from 5.5 to 13 whose round end stops at 14.4, then a dot of radius 1.7 at
    // 17.8 whose top is at 16.1, a gap of 1.7.
    Stroke(painter, Polyline({{12, 5.5}, {12, 13}}), colour, 2.8);
    painter.fillPath(Circle({12, 17.8}, 1.7), colour);
}

void TrashCan(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{4, 6}, {20, 6}});
    path.addPath(Polyline({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
    path.addPath(Polyline({{6, 6}, {7, 20.5}, {17, 20.5}, {18, 6}}));
    path.addPath(Polyline({{10, 10}, {10, 16.5}}));
    path.addPath(Polyline({{14, 10}, {14, 16.5}}));
    Stroke(painter, path, colour);
}

void FloppyDisk(QPainter& painter, const QColor& colour) {
    // The outline cuts the top right corner from (16.5, 4) to (20, 7.5); the shutter hangs from
    // the top edge and the label stands on the bottom one.
    QPainterPath path = Polygon({{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}});
    path.addPath(Polyline({{8, 4}, {8, 8.5}, {15, 8.5}, {15, 4}}));
    path.addPath(Polyline({{7.5, 20}, {7.5, 13.5}, {16.5, 13.5}, {16.5, 20}}));
    Stroke(painter, path, colour);
}

// Turning back against the clock: undo, reset.
void CircularArrow(QPainter& painter, const QColor& colour) {
    const QPointF centre(12, 12);
    const double radius = 7.5;
    const double start = 200;
    // From 200° counter-clockwise through 290° to 130°, near (7.18, 6.25); the 70° gap from 130°
    // to 200° lies on the upper left.
    const double sweep = 290;
    const QPainterPath arc = Arc(centre, radius, start, sweep);
    Stroke(painter, arc, colour);
    // A filled head on the arc's end, pointing the way the arc turns.
    const QPointF end = arc.currentPosition();
    // A counter-clockwise arc at angle θ heads towards θ + 90°: here 580°, that is 220°, so ahead
    // is about (−0.77, 0.64) on screen, down and to the left, and across is ahead turned a
    // quarter; the head is 3.5 long and 7 wide.
    const double heading = qDegreesToRadians(start + sweep + 90);
    const QPointF ahead(std::cos(heading), -std::sin(heading));
    const QPointF across(-ahead.y(), ahead.x());
    Fill(painter, Polygon({end + 3.5 * ahead, end + 3.5 * across, end - 3.5 * across}), colour);
}

void Magnifier(QPainter& painter, const QColor& colour) {
    QPainterPath path = Circle({10.5, 10.5}, 6.5);
    // The handle starts about 7.07 units from the lens centre, just outside its radius of 6.5.
    path.addPath(Polyline({{15.5, 15.5}, {20, 20}}));
    Stroke(painter, path, colour, 2.2);
}

void Gear(QPainter& painter, const QColor& colour) {
    constexpr int kTeeth = 8;
    constexpr double kOuter = 9.5;
    constexpr double kInner = 7;
    constexpr double kToothHalf = 9;  // degrees of each tooth's top on either side of its middle
    constexpr double kRootHalf = 15;  // degrees of its foot
    QPolygonF outline;
    auto at = [](double radius, double degrees) {
        const double angle = qDegreesToRadians(degrees);
        return QPointF(kCentre + radius * std::cos(angle), kCentre - radius * std::sin(angle));
    };
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        const double middle = tooth * 360.0 / kTeeth;
        // Teeth every 45° from three o'clock, each a trapezoid from its foot, ±15° at radius 7, to
        // its top, ±9° at radius 9.5; the next foot starts 15° further on, so the stretch between
        // them is a straight chord.
        outline << at(kInner, middle - kRootHalf) << at(kOuter, middle - kToothHalf)
                << at(kOuter, middle + kToothHalf) << at(kInner, middle + kRootHalf);
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    path.addPath(Circle({kCentre, kCentre}, 3));
    // With width 1.8 the tops of the teeth reach 10.4 from the middle, inside the grid.
    Stroke(painter, path, colour, 1.8);
}

void Sliders(QPainter& painter, const QColor& colour) {
    constexpr double kKnob = 2.5;
    QPainterPath path;
    for (const QPointF knob : {QPointF(15, 6), QPointF(8, 12), QPointF(13, 18)}) {
        // Each rail stops at its knob's ring on both sides, so no line runs through it: knobs at x
        // 15, 8 and 13 on rows 6, 12 and 18.
        path.addPath(Polyline({{4, knob.y()}, {knob.x() - kKnob, knob.y()}}));
        path.addPath(Polyline({{knob.x() + kKnob, knob.y()}, {20, knob.y()}}));
        path.addPath(Circle(knob, kKnob));
    }
    Stroke(painter, path, colour);
}

void ArrowOutOfTray(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}});
    // The shaft's foot at 15.5 sits between the tray's walls, which rise from 20 to 15; the head
    // points up (90°) with its tip at y 4.
    path.addPath(Polyline({{12, 15.5}, {12, 4}}));
    path.addPath(ArrowHead({12, 4}, 90, 6));
    Stroke(painter, path, colour);
}

void ArrowIntoTray(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{4, 15}, {4, 20}, {20, 20}, {20, 15}});
    path.addPath(Polyline({{12, 3.5}, {12, 15}}));
    path.addPath(ArrowHead({12, 15}, -90, 6));
    Stroke(painter, path, colour);
}

// Its keyhole is cut out of the image, so it is drawn straight onto a clear image.
void Padlock(QPainter& painter, const QColor& colour) {
    QPainterPath shackle = Polyline({{8, 11}, {8, 8}});
    // A negative sweep from 180° runs clockwise on screen over the top: an arch of radius 4 about
    // (12, 8), with its peak at y 4.
    shackle.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    shackle.lineTo(16, 11);
    Stroke(painter, shackle, colour);
    Fill(painter, RoundedBox({5, 10.5, 14, 10.5}), colour);
    painter.save();
    // Clear erases whatever the image holds under the keyhole, including any backdrop painted
    // earlier, and the restore brings back the normal mode.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath keyhole = Circle({12, 14.6}, 1.6);
    keyhole.addRect(QRectF(11.4, 15, 1.2, 3));
    painter.fillPath(keyhole, Qt::black);
    painter.restore();
}

void Funnel(QPainter& painter, const QColor& colour) {
    Fill(painter, Polygon({{4, 5}, {20, 5}, {14, 12.5}, {14, 18.5}, {10, 20.5}, {10, 12.5}}), colour);
}

void ExchangeArrows(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{4, 8}, {19.5, 8}});
    path.addPath(ArrowHead({19.5, 8}, 0, 5));
    path.addPath(Polyline({{20, 16}, {4.5, 16}}));
    path.addPath(ArrowHead({4.5, 16}, 180, 5));
    Stroke(painter, path, colour);
}

// A network socket as seen from the front.
void NetworkPort(QPainter& painter, const QColor& colour) {
    QPainterPath path = RoundedBox({3.5, 4.5, 17, 15});
    path.addPath(Polygon(
        {{7.5, 16}, {7.5, 10.5}, {10, 10.5}, {10, 8.5}, {14, 8.5}, {14, 10.5}, {16.5, 10.5}, {16.5, 16}}));
    Stroke(painter, path, colour);
}

void Play(QPainter& painter, const QColor& colour) {
    Fill(painter, Polygon({{8, 5}, {19, 12}, {8, 19}}), colour);
}

// Back up one level: out of a form, to the list that holds it.
void LevelUpArrow(QPainter& painter, const QColor& colour) {
    QPainterPath path;
    path.moveTo(20, 19);
    path.lineTo(14, 19);
    path.quadTo(9.5, 19, 9.5, 14.5);
    path.lineTo(9.5, 4.5);
    path.addPath(ArrowHead({9.5, 4.5}, 90, 5.5));
    Stroke(painter, path, colour);
}

void TriangleRight(QPainter& painter, const QColor& colour) {
    Fill(painter, Polygon({{8, 4.5}, {17.5, 12}, {8, 19.5}}), colour);
}

void TriangleDown(QPainter& painter, const QColor& colour) {
    Fill(painter, Polygon({{4.5, 8}, {19.5, 8}, {12, 17.5}}), colour);
}

void FullArrowUp(QPainter& painter, const QColor& colour) {
    // The 3-wide shaft runs up to 9, under the head's base at 11, so shaft and head overlap
    // without a seam.
    Stroke(painter, Polyline({{12, 20.5}, {12, 9}}), colour, 3);
    Fill(painter, Polygon({{4.5, 11}, {12, 3}, {19.5, 11}}), colour);
}

void FullArrowDown(QPainter& painter, const QColor& colour) {
    Stroke(painter, Polyline({{12, 3.5}, {12, 15}}), colour, 3);
    Fill(painter, Polygon({{4.5, 13}, {12, 21}, {19.5, 13}}), colour);
}

// A dial with its needle: the control panel, where the state of the firewall is watched.
void Gauge(QPainter& painter, const QColor& colour) {
    const QPointF hub(12, 14);
    // Radius 9 about the hub, from 210° clockwise through the top to −30°, leaving the bottom 120°
    // open.
    QPainterPath path = Arc(hub, 9, 210, -240);
    path.addPath(Polyline({hub, {16.5, 8.5}}));
    Stroke(painter, path, colour);
    painter.fillPath(Circle(hub, 2), colour);
}

void BrickWall(QPainter& painter, const QColor& colour) {
    QPainterPath path = RoundedBox({3, 4.5, 18, 15}, 1.5);
    // Course lines at 9.5 and 14.5; joints at 12 in the top and bottom rows and at 7.5 and 16.5 in
    // the middle row stagger the bricks.
    path.addPath(Polyline({{3, 9.5}, {21, 9.5}}));
    path.addPath(Polyline({{3, 14.5}, {21, 14.5}}));
    path.addPath(Polyline({{12, 4.5}, {12, 9.5}}));
    path.addPath(Polyline({{7.5, 9.5}, {7.5, 14.5}}));
    path.addPath(Polyline({{16.5, 9.5}, {16.5, 14.5}}));
    path.addPath(Polyline({{12, 14.5}, {12, 19.5}}));
    Stroke(painter, path, colour);
}

void Document(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polygon({{5.5, 3}, {14, 3}, {19, 8}, {19, 21}, {5.5, 21}});
    path.addPath(Polyline({{14, 3}, {14, 8}, {19, 8}}));
    path.addPath(Polyline({{9, 12}, {15.5, 12}}));
    path.addPath(Polyline({{9, 15}, {15.5, 15}}));
    path.addPath(Polyline({{9, 18}, {13, 18}}));
    Stroke(painter, path, colour);
}

void OpenBook(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{12, 7}, {12, 20}});
    QPainterPath left;
    left.moveTo(12, 7);
    // Each page curves from the top of the spine up and out to its edge at y 5, runs down to 18,
    // then curves back to the foot of the spine at 20.
    left.cubicTo(9.5, 5, 6, 4.5, 3, 5);
    left.lineTo(3, 18);
    left.cubicTo(6, 17.5, 9.5, 18, 12, 20);
    QPainterPath right;
    right.moveTo(12, 7);
    right.cubicTo(14.5, 5, 18, 4.5, 21, 5);
    right.lineTo(21, 18);
    right.cubicTo(18, 17.5, 14.5, 18, 12, 20);
    path.addPath(left);
    path.addPath(right);
    Stroke(painter, path, colour);
}

void DoorExit(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{11, 4}, {5, 4}, {5, 20}, {11, 20}});
    path.addPath(Polyline({{10, 12}, {20, 12}}));
    path.addPath(ArrowHead({20, 12}, 0, 5));
    Stroke(painter, path, colour);
}

void TwoPeople(QPainter& painter, const QColor& colour) {
    QPainterPath front = Circle({9, 8}, 3.5);
    front.moveTo(2.5, 20);
    front.cubicTo(2.5, 15.5, 5.5, 13.5, 9, 13.5);
    front.cubicTo(12.5, 13.5, 15.5, 15.5, 15.5, 20);
    QPainterPath behind = Circle({16.5, 7.5}, 3);
    behind.moveTo(17.5, 13.5);
    behind.cubicTo(19.8, 13.8, 21.5, 15.8, 21.5, 19.5);
    front.addPath(behind);
    Stroke(painter, front, colour);
}

void Globe(QPainter& painter, const QColor& colour) {
    QPainterPath path = Circle({kCentre, kCentre}, 9);
    path.addEllipse(QPointF(kCentre, kCentre), 4, 9);
    path.addPath(Polyline({{3, kCentre}, {21, kCentre}}));
    Stroke(painter, path, colour, 1.8);
}

void House(QPainter& painter, const QColor& colour) {
    QPainterPath path = Polyline({{3, 12}, {12, 4}, {21, 12}});
    path.addPath(Polyline({{6, 9.5}, {6, 20}, {18, 20}, {18, 9.5}}));
    path.addPath(Polyline({{10, 20}, {10, 14.5}, {14, 14.5}, {14, 20}}));
    Stroke(painter, path, colour);
}

QPainterPath ShieldOutline() {
    // Returned unpainted, so that LogoMark can fill it, stroke it and shrink it into a clip.
    QPainterPath shield;
    shield.moveTo(12, 3);
    shield.lineTo(19.5, 6);
    shield.lineTo(19.5, 11.5);
    shield.cubicTo(19.5, 16.5, 16, 19.5, 12, 21);
    shield.cubicTo(8, 19.5, 4.5, 16.5, 4.5, 11.5);
    shield.lineTo(4.5, 6);
    shield.closeSubpath();
    return shield;
}

void ShieldTick(QPainter& painter, const QColor& colour) {
    QPainterPath path = ShieldOutline();
    path.addPath(Polyline({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
    Stroke(painter, path, colour);
}

void Power(QPainter& painter, const QColor& colour) {
    // From 120° counter-clockwise through 300° to 60°, leaving the 60° around the top open for the
    // bar from 3 to 11.5.
    QPainterPath path = Arc({12, 13}, 8, 120, 300);
    path.addPath(Polyline({{12, 3}, {12, 11.5}}));
    Stroke(painter, path, colour, 2.2);
}

void NoEntry(QPainter& painter, const QColor& colour) {
    QPainterPath path = Circle({kCentre, kCentre}, 8.5);
    path.addPath(Polyline({{6, 18}, {18, 6}}));
    Stroke(painter, path, colour, 2.2);
}

}  // namespace console_images::glyph
