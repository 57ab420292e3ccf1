#pragma once

#include "ratings/ColourLabel.h"

#include <Qt>

#include <functional>

class QKeyEvent;

// One key map for the grid, the preview and the compare window: a key press
// becomes a command with its argument, whichever view has the keyboard. Each
// view acts on the commands it has and leaves the others to the standard key
// handling.
//
// Ratings and labels go by the physical key, so Shift+1 rates 1 and any
// layout's key in the 1 position rates 1; the numeric keypad never rates.
// 0 clears, 1–5 rate, 6–9 label red, yellow, green, blue; X rejects; S opens or
// closes a burst. Digits and letters
// act only without Ctrl, Alt and Meta, whose chords belong to the menus; the
// other keys act whatever is held, and Shift extends a selection.
namespace KeyMap {

enum class Command {
    none,
    rate, // `rating` 1–5, or 0 to clear
    reject,
    label, // `label`
    togglePreview,
    remove,
    // Movement; `extending` with Shift.
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
    toggleFullScreen,
    toggleZoom,
    toggleStack, // opens or closes a burst in place
    close,
};

struct Action {
    Command command = Command::none;
    int rating = 0;
    bool extending = false;
    ColourLabel label = ColourLabel::none;

    friend bool operator==(const Action&, const Action&) = default;
};

// Whether the command marks images: a rating, a reject or a label.
inline bool isMark(Command command) { return command == Command::rate || command == Command::reject || command == Command::label; }

// What a view calls for a marking key: mark the image or images it acts on.
using MarkKeyHandler = std::function<void(const Action& mark)>;

// `positionalScanCodes` says whether `nativeScanCode` is an X keycode (xcb, Wayland);
// elsewhere the digit keys and their shifted US symbols stand in for positions.
Action action(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, bool positionalScanCodes);

// The action of a key press in this session.
Action action(const QKeyEvent& event);

// Whether this session's native scan codes name physical keys.
bool platformHasPositionalScanCodes();

} // namespace KeyMap
