#pragma once

#include <QPainterPath>

class QColor;
class QPainter;

// The console's glyphs: single-colour shapes on a 24 × 24 grid, lines 2 units wide with round ends
// and joins, corners of 2 units. The caller scales the painter to the image, so one shape serves every
// size, and composes glyphs with discs and marks (drawings.h).
namespace console_images {

constexpr double kGrid = 24;
constexpr double kLine = 2;

// A glyph paints one shape in one colour.
using Glyph = void (*)(QPainter& painter, const QColor& colour);

namespace glyph {

// Window buttons and panel controls.
void Cross(QPainter& painter, const QColor& colour);
void Square(QPainter& painter, const QColor& colour);
void Dash(QPainter& painter, const QColor& colour);
void DoubleChevronLeft(QPainter& painter, const QColor& colour);

// Actions.
void Plus(QPainter& painter, const QColor& colour);
void Minus(QPainter& painter, const QColor& colour);
void Tick(QPainter& painter, const QColor& colour);
void Exclamation(QPainter& painter, const QColor& colour);
void TrashCan(QPainter& painter, const QColor& colour);
void FloppyDisk(QPainter& painter, const QColor& colour);
void CircularArrow(QPainter& painter, const QColor& colour);
void Magnifier(QPainter& painter, const QColor& colour);
void Gear(QPainter& painter, const QColor& colour);
void Sliders(QPainter& painter, const QColor& colour);
void ArrowOutOfTray(QPainter& painter, const QColor& colour);
void ArrowIntoTray(QPainter& painter, const QColor& colour);
void Padlock(QPainter& painter, const QColor& colour);
void Funnel(QPainter& painter, const QColor& colour);
void ExchangeArrows(QPainter& painter, const QColor& colour);
void NetworkPort(QPainter& painter, const QColor& colour);
void Play(QPainter& painter, const QColor& colour);
void LevelUpArrow(QPainter& painter, const QColor& colour);

// Arrows: small triangles open and close rows, full arrows give an order or a direction.
void TriangleRight(QPainter& painter, const QColor& colour);
void TriangleDown(QPainter& painter, const QColor& colour);
void FullArrowUp(QPainter& painter, const QColor& colour);
void FullArrowDown(QPainter& painter, const QColor& colour);

// Navigation.
void Gauge(QPainter& painter, const QColor& colour);
void BrickWall(QPainter& painter, const QColor& colour);
void Document(QPainter& painter, const QColor& colour);
void OpenBook(QPainter& painter, const QColor& colour);
void DoorExit(QPainter& painter, const QColor& colour);
void TwoPeople(QPainter& painter, const QColor& colour);

// Network modes.
void Globe(QPainter& painter, const QColor& colour);
void House(QPainter& painter, const QColor& colour);
void ShieldTick(QPainter& painter, const QColor& colour);
// The outline of the shield, also the product's mark.
QPainterPath ShieldOutline();
void Power(QPainter& painter, const QColor& colour);
void NoEntry(QPainter& painter, const QColor& colour);

}  // namespace glyph
}  // namespace console_images
