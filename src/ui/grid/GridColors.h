#pragma once

#include "SystemColors.h"

// The grid's colours, from the desktop's named colours.
namespace GridColors {

using SystemColors::faded;

inline QColor windowBackground(const QPalette& palette) { return SystemColors::windowBackground(palette); }
inline QColor label(const QPalette& palette) { return SystemColors::label(palette); }
inline QColor secondaryLabel(const QPalette& palette) { return SystemColors::secondaryLabel(palette); }
inline QColor accent(const QPalette& palette) { return SystemColors::controlAccent(palette); }
inline QColor selectedContentBackground(const QPalette& palette) { return SystemColors::selectedContentBackground(palette); }
inline QColor selectedLabel(const QPalette& palette) { return SystemColors::selectedContentText(palette); }

// An empty thumbnail square, loading or unreadable.
inline QColor placeholder(const QPalette& palette) { return faded(SystemColors::quaternaryLabel(palette), 0.5); }
// A hairline around every thumbnail, so pale pictures keep their edge.
inline QColor thumbnailBorder(const QPalette& palette) { return faded(SystemColors::separator(palette), 0.6); }
// The mark on the square of a file that could not be read.
inline QColor brokenMark(const QPalette& palette) { return SystemColors::tertiaryLabel(palette); }

} // namespace GridColors
