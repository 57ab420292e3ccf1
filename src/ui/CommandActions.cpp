/*
 * Sets the states the member initializers do not, and builds every action as a child of this
 * object, so all() lists each one.
 */
#include "CommandActions.h"

CommandActions::CommandActions(QObject* parent)
    : QObject(parent)
{
    // Ctrl+= as well: on most keyboards "+" needs Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // Both start disabled; the owner enables them.
    rejectBlurry->setEnabled(false);
    keepBestOfBursts->setEnabled(false);
}

QAction* CommandActions::make(const QString& title, const QKeySequence& shortcut, bool checkable)
{
    // Parented to this object: all() finds it and it is deleted with it.
    auto* action = new QAction(title, this);
    action->setShortcut(shortcut);
    action->setCheckable(checkable);
    return action;
}

QAction* CommandActions::marking(const QString& title, Qt::Key key)
{
    // Key_unknown gives an empty sequence, so no key is shown.
    QAction* action = make(title, key == Qt::Key_unknown ? QKeySequence() : QKeySequence(key));
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}
