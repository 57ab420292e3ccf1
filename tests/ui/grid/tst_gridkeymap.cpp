/*
 * Table-drives GridKeyMap::action, a pure function that turns a key, its modifiers and an X
 * keycode into a grid command with an optional rating and an extending flag. When a row marks the
 * keycode as positional and gives a nonzero code, the physical digit-row position decides the
 * rating, whatever symbol the layout prints. Otherwise the key itself, or a shifted digit symbol,
 * decides. Keypad digits and Ctrl or Alt chords never rate, and Shift on navigation keys marks the
 * move as extending.
 */
#include "grid/GridKeyMap.h"

#include <QtTest>

using GridKeyMap::Action;
using GridKeyMap::Command;

// Lets Action serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

class GridKeyMapTest : public QObject {
    Q_OBJECT

private slots:
    void action_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<bool>("positional");
        QTest::addColumn<Action>("expected");

        // Modifiers travel as int columns and are turned back into Qt::KeyboardModifiers in
        // action().
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
        // X keycodes: the digit row is 10 ("1") to 19 ("0"); keypad 1 is 87.
        QTest::newRow("1 by position") << int(Qt::Key_1) << none << 10u << true << Action{Command::rate, 1};
        QTest::newRow("Shift+1 by position") << int(Qt::Key_Exclam) << shift << 10u << true << Action{Command::rate, 1};
        // On AZERTY the 1 position types & unshifted, and the scan code still rates 1.
        QTest::newRow("AZERTY & in the 1 position") << int(Qt::Key_Ampersand) << none << 10u << true << Action{Command::rate, 1};
        QTest::newRow("5 by position") << int(Qt::Key_5) << none << 14u << true << Action{Command::rate, 5};
        QTest::newRow("0 by position") << int(Qt::Key_0) << none << 19u << true << Action{Command::rate, 0};
        QTest::newRow("6 does not rate") << int(Qt::Key_6) << none << 15u << true << Action{};
        // Scan code 24 is outside the digit row, so a layout that puts 1 there does not rate.
        QTest::newRow("a layout's 1 elsewhere does not rate") << int(Qt::Key_1) << none << 24u << true << Action{};
        QTest::newRow("keypad 1 by position") << int(Qt::Key_1) << keypad << 87u << true << Action{};
        // Not positional, so the symbol itself decides: ! maps to 1, % to 5 and ) to 0.
        QTest::newRow("Shift+1 by symbol") << int(Qt::Key_Exclam) << shift << 0u << false << Action{Command::rate, 1};
        QTest::newRow("Shift+5 by symbol") << int(Qt::Key_Percent) << shift << 0u << false << Action{Command::rate, 5};
        QTest::newRow("Shift+0 by symbol") << int(Qt::Key_ParenRight) << shift << 0u << false << Action{Command::rate, 0};
        QTest::newRow("3 by key") << int(Qt::Key_3) << none << 0u << false << Action{Command::rate, 3};
        QTest::newRow("keypad 3 by key") << int(Qt::Key_3) << keypad << 0u << false << Action{};
        QTest::newRow("9 by key") << int(Qt::Key_9) << none << 0u << false << Action{};
        // Marked positional but with scan code 0, so the key decides.
        QTest::newRow("no scan code falls back to the key") << int(Qt::Key_2) << none << 0u << true << Action{Command::rate, 2};
        QTest::newRow("space") << int(Qt::Key_Space) << none << 65u << true << Action{Command::space};
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << 0u << false << Action{Command::remove};
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << 0u << false << Action{Command::remove};
        QTest::newRow("left") << int(Qt::Key_Left) << none << 0u << false << Action{Command::left};
        QTest::newRow("Shift+right extends") << int(Qt::Key_Right) << shift << 0u << false << Action{Command::right, 0, true};
        QTest::newRow("Shift+up extends") << int(Qt::Key_Up) << shift << 0u << false << Action{Command::up, 0, true};
        // The keypad modifier blocks digit ratings but not navigation.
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
    }

    void action()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(uint, scanCode);
        QFETCH(bool, positional);
        QFETCH(Action, expected);
        const Action actual = GridKeyMap::action(key, Qt::KeyboardModifiers(modifiers), scanCode, positional);
        // Only command, rating and extending are compared, and the command is cast to int for
        // QCOMPARE.
        QCOMPARE(int(actual.command), int(expected.command));
        QCOMPARE(actual.rating, expected.rating);
        QCOMPARE(actual.extending, expected.extending);
    }
};

QTEST_GUILESS_MAIN(GridKeyMapTest)
#include "tst_gridkeymap.moc"
