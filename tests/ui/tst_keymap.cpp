/*
 * Tables KeyMap::action against keys, modifiers and X scan codes. When positional is true and a
 * scan code is given, the digit row is read by place. A layout's symbols there still rate or
 * label, while a 1 found elsewhere does nothing. Otherwise the key itself, or the shifted symbol
 * of a digit, decides. Keypad digits give no action, and neither do digits or letters with Ctrl,
 * Alt or Meta. Shift turns a move into an extending one, and keys such as Escape and the arrows
 * take any modifier.
 */
#include "KeyMap.h"

#include <QtTest>

using KeyMap::Action;
using KeyMap::Command;

// Lets Action be a QTest column type and pass through QFETCH.
Q_DECLARE_METATYPE(Action)

class KeyMapTest : public QObject {
    Q_OBJECT

private slots:
    void action_data()
    {
        // Keys and modifiers travel as int and are turned back into Qt types in action().
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<bool>("positional");
        QTest::addColumn<Action>("expected");

        // Action's fields, in order, are the command, the rating, whether a move extends, and a
        // colour label; Action{} means no action.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
        const int ctrl = Qt::ControlModifier;
        // X keycodes: the digit row is 10 ("1") to 19 ("0"); keypad 1 is 87.
        QTest::newRow("1 by position") << int(Qt::Key_1) << none << 10u << true << Action{Command::rate, 1};
        QTest::newRow("Shift+1 by position") << int(Qt::Key_Exclam) << shift << 10u << true << Action{Command::rate, 1};
        // In the 1 position, AZERTY gives &, yet read by place it still rates 1.
        QTest::newRow("AZERTY & in the 1 position") << int(Qt::Key_Ampersand) << none << 10u << true << Action{Command::rate, 1};
        QTest::newRow("5 by position") << int(Qt::Key_5) << none << 14u << true << Action{Command::rate, 5};
        // Zero is a rating in its own right: it comes as Command::rate with rating 0.
        QTest::newRow("0 by position") << int(Qt::Key_0) << none << 19u << true << Action{Command::rate, 0};
        QTest::newRow("6 by position labels red") << int(Qt::Key_6) << none << 15u << true
                                                  << Action{Command::label, 0, false, ColourLabel::red};
        QTest::newRow("AZERTY ( in the 9 position labels blue") << int(Qt::Key_ParenLeft) << none << 18u << true
                                                                << Action{Command::label, 0, false, ColourLabel::blue};
        // Scan code 24 lies outside the digit row's 10 to 19, so this 1 is not read by place and
        // gives nothing.
        QTest::newRow("a layout's 1 elsewhere does not rate") << int(Qt::Key_1) << none << 24u << true << Action{};
        // Keypad 1 has scan code 87, outside the digit row, and gives no rating.
        QTest::newRow("keypad 1 by position") << int(Qt::Key_1) << keypad << 87u << true << Action{};
        // Without positional reading, Shift's symbol is mapped back to its digit: ! to 1, % to 5,
        // ) to 0.
        QTest::newRow("Shift+1 by symbol") << int(Qt::Key_Exclam) << shift << 0u << false << Action{Command::rate, 1};
        QTest::newRow("Shift+5 by symbol") << int(Qt::Key_Percent) << shift << 0u << false << Action{Command::rate, 5};
        QTest::newRow("Shift+0 by symbol") << int(Qt::Key_ParenRight) << shift << 0u << false << Action{Command::rate, 0};
        QTest::newRow("3 by key") << int(Qt::Key_3) << none << 0u << false << Action{Command::rate, 3};
        QTest::newRow("keypad 3 by key") << int(Qt::Key_3) << keypad << 0u << false << Action{};
        QTest::newRow("9 by key") << int(Qt::Key_9) << none << 0u << false << Action{Command::label, 0, false, ColourLabel::blue};
        // & with Shift is read as the symbol of 7, which labels yellow, while & without Shift in
        // the 1 position rates 1.
        QTest::newRow("Shift+7 by symbol") << int(Qt::Key_Ampersand) << shift << 0u << false
                                           << Action{Command::label, 0, false, ColourLabel::yellow};
        QTest::newRow("keypad 8 does not label") << int(Qt::Key_8) << keypad << 0u << false << Action{};
        QTest::newRow("X rejects") << int(Qt::Key_X) << none << 53u << true << Action{Command::reject};
        QTest::newRow("Shift+X rejects") << int(Qt::Key_X) << shift << 0u << false << Action{Command::reject};
        QTest::newRow("Ctrl+X does not") << int(Qt::Key_X) << int(Qt::ControlModifier) << 53u << true << Action{};
        QTest::newRow("S opens or closes a burst") << int(Qt::Key_S) << none << 39u << true << Action{Command::toggleStack};
        QTest::newRow("Ctrl+S does not") << int(Qt::Key_S) << int(Qt::ControlModifier) << 39u << true << Action{};
        // positional is true but the scan code is 0, so the key alone decides.
        QTest::newRow("no scan code falls back to the key") << int(Qt::Key_2) << none << 0u << true << Action{Command::rate, 2};
        QTest::newRow("space") << int(Qt::Key_Space) << none << 65u << true << Action{Command::togglePreview};
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << 0u << false << Action{Command::remove};
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << 0u << false << Action{Command::remove};
        QTest::newRow("left") << int(Qt::Key_Left) << none << 0u << false << Action{Command::left};
        // Shift keeps the move's command and sets the extending flag.
        QTest::newRow("Shift+right extends") << int(Qt::Key_Right) << shift << 0u << false << Action{Command::right, 0, true};
        QTest::newRow("Shift+up extends") << int(Qt::Key_Up) << shift << 0u << false << Action{Command::up, 0, true};
        // Unlike the digits, the arrows keep their command under the keypad modifier.
        QTest::newRow("keypad down still moves") << int(Qt::Key_Down) << keypad << 0u << false << Action{Command::down};
        QTest::newRow("other keys") << int(Qt::Key_A) << none << 38u << true << Action{};
        // Digits with a command modifier are menu shortcuts (Ctrl+1 sorts), never ratings.
        QTest::newRow("Ctrl+1 by position") << int(Qt::Key_1) << int(Qt::ControlModifier) << 10u << true << Action{};
        QTest::newRow("Ctrl+2 by key") << int(Qt::Key_2) << int(Qt::ControlModifier) << 0u << false << Action{};
        QTest::newRow("Alt+3 by key") << int(Qt::Key_3) << int(Qt::AltModifier) << 0u << false << Action{};
        QTest::newRow("home") << int(Qt::Key_Home) << none << 0u << false << Action{Command::home};
        QTest::newRow("Shift+end extends") << int(Qt::Key_End) << shift << 0u << false << Action{Command::end, 0, true};
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << 0u << false << Action{Command::pageDown};
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << 0u << false << Action{Command::pageUp};
        // The preview's and the compare window's keys.
        QTest::newRow("F") << int(Qt::Key_F) << none << 41u << true << Action{Command::toggleFullScreen};
        QTest::newRow("Shift+F") << int(Qt::Key_F) << shift << 0u << false << Action{Command::toggleFullScreen};
        QTest::newRow("Return") << int(Qt::Key_Return) << none << 0u << false << Action{Command::toggleFullScreen};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 0u << false << Action{Command::toggleFullScreen};
        QTest::newRow("Z") << int(Qt::Key_Z) << none << 52u << true << Action{Command::toggleZoom};
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << 9u << true << Action{Command::close};
        QTest::newRow("Shift+Escape does not extend") << int(Qt::Key_Escape) << shift << 0u << false << Action{Command::close};
        // Letters with a command modifier are menu shortcuts (Ctrl+Z undoes, Ctrl+F searches).
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << 52u << true << Action{};
        QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << 0u << false << Action{};
        QTest::newRow("Meta+Z") << int(Qt::Key_Z) << int(Qt::MetaModifier) << 0u << false << Action{};
        // The other keys take any modifier, as the grid always did.
        QTest::newRow("Ctrl+Escape") << int(Qt::Key_Escape) << ctrl << 0u << false << Action{Command::close};
        // Ctrl does not block the arrow, and Shift still makes it extend.
        QTest::newRow("Ctrl+Shift+left extends") << int(Qt::Key_Left) << (ctrl | shift) << 0u << false
                                                  << Action{Command::left, 0, true};
    }

    void action()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(bool, positional);
        QFETCH(Action, expected);
        const Action actual = KeyMap::action(key, Qt::KeyboardModifiers(modifiers), scanCode, positional);
        // Commands are compared as their int values, then the rating and the extending flag.
        QCOMPARE(int(actual.command), int(expected.command));
        QCOMPARE(actual.rating, expected.rating);
        QCOMPARE(actual.extending, expected.extending);
    }
};

QTEST_GUILESS_MAIN(KeyMapTest)
#include "tst_keymap.moc"
