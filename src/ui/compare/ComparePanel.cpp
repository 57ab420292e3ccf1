/*
 * A top-level window that lets its controller see key presses first, tells it of every show and
 * hide, and hides it on close; all of this is skipped while the guarded controller pointer is
 * null.
 */
#include "compare/ComparePanel.h"

#include "compare/CompareController.h"

#include <QKeyEvent>

ComparePanel::ComparePanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ComparePanel::keyPressEvent(QKeyEvent* event)
{
    // A key the controller handles is accepted and never reaches QWidget's default handling.
    if (controller && controller->handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ComparePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (controller && controller->onVisibilityChanged)
        controller->onVisibilityChanged();
}

void ComparePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (controller && controller->onVisibilityChanged)
        controller->onVisibilityChanged();
}

void ComparePanel::closeEvent(QCloseEvent* event)
{
    // As Escape does: results on their way are dropped and the full images let go.
    if (controller)
        controller->hide();
    QWidget::closeEvent(event);
}
