#pragma once

#include <Qt>

// Turns a key press in the grid into its action. Ratings go by the physical
// key, so Shift+1 rates 1 and any layout's key in the 1 position rates 1; the
// numeric keypad never rates.
namespace GridKeyMap {

enum class Command { none, rate, space, remove, left, right, up, down, home, end, pageUp, pageDown };

struct Action {
    Command command = Command::none;
    int rating = 0;
    bool extending = false;

    friend bool operator==(const Action&, const Action&) = default;
};

// `positionalScanCodes` says whether `nativeScanCode` is an X keycode (xcb, Wayland);
// elsewhere the digit keys and their shifted US symbols stand in for positions.
Action action(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, bool positionalScanCodes);

// Whether this session's native scan codes name physical keys.
bool platformHasPositionalScanCodes();

} // namespace GridKeyMap
