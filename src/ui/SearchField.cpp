#include "SearchField.h"

#include <QKeyEvent>

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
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
