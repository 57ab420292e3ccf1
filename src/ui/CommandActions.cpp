#include "CommandActions.h"

CommandActions::CommandActions(QObject* parent)
    : QObject(parent)
{
    // Ctrl+= as well: on most keyboards "+" needs Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
}

QAction* CommandActions::make(const QString& title, const QKeySequence& shortcut, bool checkable)
{
    auto* action = new QAction(title, this);
    action->setShortcut(shortcut);
    action->setCheckable(checkable);
    return action;
}
