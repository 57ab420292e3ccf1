#pragma once

#include "ratings/ColourLabel.h"

#include <QColor>
#include <QPixmap>

// How a colour label looks wherever it is shown. The five colours differ in
// lightness as well as hue (yellow, green, blue, red, purple from light to
// dark), so they stay apart for the common kinds of colour blindness.
namespace LabelMark {

// The label's colour; invalid for none.
QColor color(ColourLabel label);
// Black or white, whichever reads better on color(label).
QColor textColor(ColourLabel label);

// A filled dot of `side` logical pixels in the label's colour, inside a white
// ring and a dark rim, so it reads on light and dark pictures alike. Null for none.
QPixmap dot(ColourLabel label, int side, qreal devicePixelRatio);

// A style sheet that shows a label's name as a chip of its colour.
QString chipStyleSheet(ColourLabel label);

} // namespace LabelMark
