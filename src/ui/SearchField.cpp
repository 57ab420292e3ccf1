#include "SearchField.h"

#include <QAction>
#include <QKeyEvent>

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setClearButtonEnabled(true);
    // Clicking the clear button (⊗) gave the field the keys; emptying the search
    // is done with it, as Return is.
    if (auto* clear = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        connect(clear, &QAction::triggered, this, [this] {
            if (onDone)
                onDone();
        });
    }
}

void SearchField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (onDone)
            onDone();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool SearchField::focusNextPrevChild(bool)
{
    if (onDone)
        onDone();
    return true;
}
