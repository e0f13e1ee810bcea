#pragma once
// The program's look for widgets: its fonts, and its colours (core/look.h) as Qt colours and
// swatches.

#include "core/look.h"

#include <QColor>
#include <QFont>

class QBoxLayout;
class QLabel;
class QPainter;
class QPalette;
class QRect;
class QSize;
class QString;
class QWidget;

namespace kesta {

/// The font of the main window: a bold 8.25-point sans-serif.
QFont windowFont();
/// The font of the grids and of every table of figures: the window's face, 8.25 point, regular.
QFont gridFont();
/// The type of a heading cell: `base`, or smaller until `text` fits `room` wrapped at its
/// blanks (never below 6.5 points).
QFont headingFont(const QFont& base, const QString& text, const QSize& room);
/// The background of a figure by its reliability flag: none for 0, light for 1, darker for 2.
QColor shadingColour(int flag);
/// A small framed swatch of the shading of `flag`, as the shading key shows it.
QLabel* shadingSwatch(int flag, QWidget* parent);
/// Adds the shading key to `keys`: for the light and the darker shading a swatch and its words
/// ("RSE 25-50%", "RSE over 50%: use with caution"), the two `gap` pixels apart. The swatches
/// are named swatch1 and swatch2, the words legend1 and legend2.
void addShadingKey(QBoxLayout* keys, QWidget* parent, int gap);
/// The fixed palette of the colour numbers 0 to 15 (other numbers wrap around).
QColor paletteColour(int number);
/// The mark of a control that has the keyboard focus and draws no mark of its own (a list, a
/// grid, a chart): two lines of the palette's highlight along the inside of `rect`.
void drawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette);

} // namespace kesta
