#include "KeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace KeyMap {
namespace {

// A rating key by its position (the X keycode of the digit-row key) and, where
// positions are unknown, by the digit or the symbol Shift gives it on a US layout.
struct RatingKey {
    quint32 scanCode;
    Qt::Key digit;
    Qt::Key shifted;
    int rating;
};

constexpr RatingKey ratingKeys[] = {
    {10, Qt::Key_1, Qt::Key_Exclam, 1},     {11, Qt::Key_2, Qt::Key_At, 2},
    {12, Qt::Key_3, Qt::Key_NumberSign, 3}, {13, Qt::Key_4, Qt::Key_Dollar, 4},
    {14, Qt::Key_5, Qt::Key_Percent, 5},    {19, Qt::Key_0, Qt::Key_ParenRight, 0},
};

// X keycodes of the digit row: 10 is the key labelled 1 on a US keyboard, 19 the 0.
bool isDigitRowScanCode(quint32 scanCode) { return scanCode >= 10 && scanCode <= 19; }

struct Binding {
    Qt::Key key;
    Command command;
    // Acts only without Ctrl, Alt and Meta.
    bool plain = false;
};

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
    {Qt::Key_Escape, Command::close},
};

bool isMovement(Command command) { return command >= Command::left && command <= Command::pageDown; }

} // namespace

Action action(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, bool positionalScanCodes)
{
    const bool commandHeld = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!modifiers.testFlag(Qt::KeypadModifier) && !commandHeld) {
        const bool byPosition = positionalScanCodes && nativeScanCode != 0;
        const auto rating = std::find_if(std::begin(ratingKeys), std::end(ratingKeys), [&](const RatingKey& entry) {
            return byPosition ? entry.scanCode == nativeScanCode : entry.digit == key || entry.shifted == key;
        });
        if (rating != std::end(ratingKeys))
            return {Command::rate, rating->rating};
        // 6–9 and whatever symbol a layout puts there do nothing.
        if (byPosition && isDigitRowScanCode(nativeScanCode))
            return {};
    }
    const auto binding = std::find_if(std::begin(bindings), std::end(bindings),
                                      [key](const Binding& entry) { return entry.key == key; });
    if (binding == std::end(bindings) || (binding->plain && commandHeld))
        return {};
    return {binding->command, 0, isMovement(binding->command) && modifiers.testFlag(Qt::ShiftModifier)};
}

Action action(const QKeyEvent& event)
{
    static const bool positional = platformHasPositionalScanCodes();
    return action(event.key(), event.modifiers(), event.nativeScanCode(), positional);
}

bool platformHasPositionalScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace KeyMap
