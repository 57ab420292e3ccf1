/*
 * Turns a grid key press into a command, trying ratings first and then the navigation and editing
 * keys. Ratings come from X keycodes where the platform supplies positional ones, and elsewhere
 * from the digit keys and their shifted US symbols; none is given while the keypad modifier or
 * Control, Alt or Meta is held. Shift only sets the extending flag of the movement commands.
 */
#include "GridKeyMap.h"

#include <QGuiApplication>

#include <optional>

namespace GridKeyMap {
namespace {

// X keycodes of the digit row: 10 is the key labelled 1 on a US keyboard, 19 the 0.
std::optional<int> ratingForScanCode(quint32 scanCode)
{
    // Keycodes 10 to 14 give ratings 1 to 5, e.g. 12 gives 3; 15 to 18 give no rating.
    if (scanCode >= 10 && scanCode <= 14)
        return int(scanCode) - 9;
    if (scanCode == 19)
        return 0;
    return std::nullopt;
}

bool isDigitRowScanCode(quint32 scanCode) { return scanCode >= 10 && scanCode <= 19; }

std::optional<int> ratingForKey(int key)
{
    switch (key) {
    case Qt::Key_0: case Qt::Key_ParenRight: return 0;
    case Qt::Key_1: case Qt::Key_Exclam: return 1;
    case Qt::Key_2: case Qt::Key_At: return 2;
    case Qt::Key_3: case Qt::Key_NumberSign: return 3;
    case Qt::Key_4: case Qt::Key_Dollar: return 4;
    case Qt::Key_5: case Qt::Key_Percent: return 5;
    default: return std::nullopt;
    }
}

} // namespace

Action action(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, bool positionalScanCodes)
{
    const bool extending = modifiers.testFlag(Qt::ShiftModifier);
    // Any one of Control, Alt or Meta stops a rating, but such a press still reaches the
    // navigation keys below.
    const bool commandHeld = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!modifiers.testFlag(Qt::KeypadModifier) && !commandHeld) {
        // A zero scan code means none was reported, so such presses fall back to the Qt key.
        if (positionalScanCodes && nativeScanCode != 0) {
            if (const std::optional<int> rating = ratingForScanCode(nativeScanCode))
                return {Command::rate, *rating};
            // 6–9 and whatever symbol a layout puts there fall through.
            if (isDigitRowScanCode(nativeScanCode))
                return {};
        } else if (const std::optional<int> rating = ratingForKey(key)) {
            return {Command::rate, *rating};
        }
    }
    switch (key) {
    case Qt::Key_Space: return {Command::space};
    case Qt::Key_Delete: case Qt::Key_Backspace: return {Command::remove};
    case Qt::Key_Left: return {Command::left, 0, extending};
    case Qt::Key_Right: return {Command::right, 0, extending};
    case Qt::Key_Up: return {Command::up, 0, extending};
    case Qt::Key_Down: return {Command::down, 0, extending};
    case Qt::Key_Home: return {Command::home, 0, extending};
    case Qt::Key_End: return {Command::end, 0, extending};
    case Qt::Key_PageUp: return {Command::pageUp, 0, extending};
    case Qt::Key_PageDown: return {Command::pageDown, 0, extending};
    default: return {};
    }
}

bool platformHasPositionalScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    // Accepts exactly xcb, and any platform name that begins with wayland.
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace GridKeyMap
