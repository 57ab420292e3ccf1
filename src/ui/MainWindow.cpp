/*
 * Passes close requests and activation to the owner. A close is accepted when no onCloseRequested
 * is set; onActivated runs only when the window gains activation.
 */
#include "MainWindow.h"

#include <QCloseEvent>

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (onCloseRequested && !onCloseRequested())
        event->ignore();
    else
        event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && onActivated)
        onActivated();
    QMainWindow::changeEvent(event);
}
