#pragma once

#include <QColor>
#include <functional>

#include "glyphs.h"

// Whole images made of glyphs, on the same 24 × 24 grid. The few ways of composing them are what keeps
// the set consistent: a glyph alone, a white glyph on a disc or a rounded square, a glyph with an
// allow or block mark.
namespace console_images {

using Drawing = std::function<void(QPainter& painter)>;

enum class Verdict { kAllow, kBlock };

// A glyph alone in one colour.
Drawing Plain(Glyph glyph, const QColor& colour);
// A white glyph on a filled disc: network modes, status marks, the images of buttons.
Drawing OnDisc(const QColor& disc, Glyph glyph);
// A white glyph on a rounded square: an image that is a button by itself.
Drawing OnRoundedSquare(const QColor& square, Glyph glyph);
// A glyph with a small disc in its lower right corner: a green tick that allows or a red bar that blocks.
Drawing WithVerdict(Glyph glyph, const QColor& colour, Verdict verdict);
// An amber triangle with a white exclamation mark: notify.
Drawing WarningSign();
// A check box drawn as an image, clear or ticked.
Drawing CheckBox(bool checked);
// A lamp, lit or dark by its colour: a state shown, never a control (a radio mark is a ring).
Drawing Lamp(const QColor& colour);
// The product's mark: a blue shield carrying a white wall.
Drawing LogoMark();

}  // namespace console_images
