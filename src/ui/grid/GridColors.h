#pragma once

#include <QColor>
#include <QPalette>

// The grid's named colours, resolved from the widget palette at paint time so
// light and dark palettes (and a change between them) need no extra work.
namespace GridColors {

inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

inline QColor windowBackground(const QPalette& palette) { return palette.color(QPalette::Window); }
inline QColor label(const QPalette& palette) { return palette.color(QPalette::WindowText); }
inline QColor secondaryLabel(const QPalette& palette) { return withAlpha(label(palette), 0.55); }
inline QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
inline QColor selectedContentBackground(const QPalette& palette) { return accent(palette); }

// An empty thumbnail square: a faint wash of the text colour.
inline QColor placeholder(const QPalette& palette) { return withAlpha(label(palette), 0.25); }
inline QColor thumbnailBorder(const QPalette& palette) { return withAlpha(label(palette), 0.6); }

} // namespace GridColors
