#pragma once

#include <QIcon>

// The toolbar's symbols, drawn as strokes in the palette's button text colour
// so they are sharp at any scale, one weight and size, in light and dark.
namespace ToolbarIcons {

constexpr int size = 20;

// A folder with a tab.
QIcon folder();
// A tray with an arrow going down into it.
QIcon exportToFolder();

} // namespace ToolbarIcons
