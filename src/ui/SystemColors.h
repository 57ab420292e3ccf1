#pragma once

#include <QColor>
#include <QPalette>

// The desktop's named colours, derived from a widget palette the way the
// platform derives them from its appearance: label colours are the text colour
// at falling strengths, separators and fills a faint wash of it. Resolved at
// paint time, so light and dark palettes (and a switch between them) need no
// extra work.
namespace SystemColors {

// `color` with its alpha multiplied by `factor`.
QColor faded(QColor color, qreal factor);
// `color` painted over the opaque `background`: what the eye sees.
QColor over(const QColor& color, const QColor& background);
// The WCAG 2 contrast ratio of two opaque colours, 1 to 21.
qreal contrastRatio(const QColor& a, const QColor& b);

QColor windowBackground(const QPalette& palette);
QColor label(const QPalette& palette);
// Names, footers, section titles: readable at 4.5:1 on the window background.
QColor secondaryLabel(const QPalette& palette);
// Hints that stand back, such as the empty-window text.
QColor tertiaryLabel(const QPalette& palette);
QColor quaternaryLabel(const QPalette& palette);
QColor separator(const QPalette& palette);
QColor controlAccent(const QPalette& palette);
QColor selectedContentBackground(const QPalette& palette);
// Text drawn on selectedContentBackground.
QColor selectedContentText(const QPalette& palette);

// A dark appearance for the Fusion style.
QPalette darkPalette();

} // namespace SystemColors
