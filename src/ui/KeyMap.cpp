/*
 * Turns a key press into a browsing Action. Digit-row keys are tried first, for ratings and colour
 * labels, matched by physical position when the platform's scan codes are positional and otherwise
 * by the key value. Other keys come from a fixed table of view and navigation commands. The
 * QKeyEvent overload works out once whether the platform's scan codes are positional and passes
 * that to the main overload.
 */
#include "KeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace KeyMap {
namespace {

// A digit-row key by its position (the X keycode: 10 is the key labelled 1 on
// a US keyboard, 19 the 0) and, where positions are unknown, by the digit or
// the symbol Shift gives it on a US layout.
struct DigitKey {
    quint32 scanCode;
    Qt::Key digit;
    Qt::Key shifted;
    Action action;
};

// Keys 1 to 5 rate, 0 clears the rating and 6 to 9 set a colour label.
constexpr DigitKey digitKeys[] = {
    {10, Qt::Key_1, Qt::Key_Exclam, {Command::rate, 1}},
    {11, Qt::Key_2, Qt::Key_At, {Command::rate, 2}},
    {12, Qt::Key_3, Qt::Key_NumberSign, {Command::rate, 3}},
    {13, Qt::Key_4, Qt::Key_Dollar, {Command::rate, 4}},
    {14, Qt::Key_5, Qt::Key_Percent, {Command::rate, 5}},
    {15, Qt::Key_6, Qt::Key_AsciiCircum, {Command::label, 0, false, ColourLabel::red}},
    {16, Qt::Key_7, Qt::Key_Ampersand, {Command::label, 0, false, ColourLabel::yellow}},
    {17, Qt::Key_8, Qt::Key_Asterisk, {Command::label, 0, false, ColourLabel::green}},
    {18, Qt::Key_9, Qt::Key_ParenLeft, {Command::label, 0, false, ColourLabel::blue}},
    {19, Qt::Key_0, Qt::Key_ParenRight, {Command::rate, 0}},
};

struct Binding {
    Qt::Key key;
    Command command;
    // Acts only without Ctrl, Alt and Meta.
    bool plain = false;
};

// Unlisted keys map to an empty Action.
constexpr Binding bindings[] = {
    {Qt::Key_Space, Command::togglePreview},
    {Qt::Key_Delete, Command::remove},
    {Qt::Key_Backspace, Command::remove},
    {Qt::Key_Left, Command::left},
    {Qt::Key_Right, Command::right},
    {Qt::Key_Up, Command::up},
    {Qt::Key_Down, Command::down},
    {Qt::Key_Home, Command::home},
    {Qt::Key_End, Command::end},
    {Qt::Key_PageUp, Command::pageUp},
    {Qt::Key_PageDown, Command::pageDown},
    {Qt::Key_Return, Command::toggleFullScreen},
    {Qt::Key_Enter, Command::toggleFullScreen},
    {Qt::Key_F, Command::toggleFullScreen, true},
    {Qt::Key_Z, Command::toggleZoom, true},
    {Qt::Key_X, Command::reject, true},
    {Qt::Key_S, Command::toggleStack, true},
    {Qt::Key_Escape, Command::close},
};

// Relies on every movement command lying between left and pageDown in the enum's order.
bool isMovement(Command command) { return command >= Command::left && command <= Command::pageDown; }

} // namespace

Action action(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, bool positionalScanCodes)
{
    const bool commandHeld = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Keypad digits and modified keys skip the digit row: Ctrl+1 finds no binding and returns an
    // empty Action, leaving it to the window's shortcut.
    if (!modifiers.testFlag(Qt::KeypadModifier) && !commandHeld) {
        // A scan code of 0 is unknown, so matching falls back to the key; without positions,
        // Shift+1 on a US layout gives Key_Exclam and still rates 1.
        const bool byPosition = positionalScanCodes && nativeScanCode != 0;
        const auto digit = std::find_if(std::begin(digitKeys), std::end(digitKeys), [&](const DigitKey& entry) {
            return byPosition ? entry.scanCode == nativeScanCode : entry.digit == key || entry.shifted == key;
        });
        if (digit != std::end(digitKeys))
            return digit->action;
    }
    const auto binding = std::find_if(std::begin(bindings), std::end(bindings),
                                      [key](const Binding& entry) { return entry.key == key; });
    // Plain bindings refuse Ctrl, Alt and Meta, so Ctrl+Z returns empty while Z toggles zoom;
    // Ctrl+Space still toggles the preview.
    if (binding == std::end(bindings) || (binding->plain && commandHeld))
        return {};
    // Shift sets the bool only for movement, e.g. Shift+Right gives right with it set, while
    // Shift+Space leaves it clear.
    return {binding->command, 0, isMovement(binding->command) && modifiers.testFlag(Qt::ShiftModifier)};
}

Action action(const QKeyEvent& event)
{
    // Worked out on the first call and reused, since the platform does not change while running.
    static const bool positional = platformHasPositionalScanCodes();
    return action(event.key(), event.modifiers(), event.nativeScanCode(), positional);
}

bool platformHasPositionalScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    // True for the xcb and wayland platforms, whose scan codes follow the key's position.
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace KeyMap
