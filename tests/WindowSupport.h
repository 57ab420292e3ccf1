#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <QtTest>

// What app and view tests share to drive the window as a user does.
namespace WindowSupport {

// The sheet or dialog of this type the window shows now, if any.
template <typename Dialog>
Dialog* visible(QWidget* window)
{
    for (Dialog* dialog : window->findChildren<Dialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline void clickButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

// Picks `folder` in an open panel and opens it.
inline void choose(QFileDialog* chooser, const QString& folder)
{
    chooser->selectFile(folder);
    chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
}

// Chooses the window's command titled `text`, as a user picking it from its menu.
inline void chooseCommand(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) {
            QVERIFY2(action->isEnabled(), qPrintable(text + QStringLiteral(" is disabled")));
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no command ") + text));
}

// The item at `path` of the menu bar ({"编辑", "撤销"}), or none.
inline QAction* menuItem(QMenuBar* bar, const QStringList& path)
{
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& title : path) {
        const auto it = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == title; });
        if (it == actions.end())
            return nullptr;
        found = *it;
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    }
    return found;
}

// Chooses the menu item at `path`, as a user does.
inline void chooseMenuItem(QMenuBar* bar, const QStringList& path)
{
    QAction* item = menuItem(bar, path);
    QVERIFY2(item, qPrintable(path.join(QStringLiteral(" ▸ ")) + QStringLiteral(" is missing")));
    QVERIFY2(item->isEnabled(), qPrintable(path.join(QStringLiteral(" ▸ ")) + QStringLiteral(" is disabled")));
    item->trigger();
}

// Types `text` into the toolbar's search field, key by key, the field's
// earlier text replaced; Return applies it at once, as the user ends typing.
inline void typeSearch(QWidget* window, const QString& text, bool pressReturn = true)
{
    auto* field = window->findChild<QLineEdit*>();
    QVERIFY(field);
    field->selectAll();
    if (text.isEmpty())
        field->clear(); // the clear button
    else
        QTest::keyClicks(field, text);
    if (pressReturn)
        QTest::keyClick(field, Qt::Key_Return);
}

// Picks the format filter's item at `index` (0: all formats), as from its popup.
inline void pickFormat(QWidget* window, int index)
{
    auto* popup = window->findChild<QComboBox*>();
    QVERIFY(popup);
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

} // namespace WindowSupport

// Receives what the app hands to the desktop when no file manager answers on D-Bus.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
