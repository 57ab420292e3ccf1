#include "Alert.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace Alert {

QMessageBox* show(QWidget* window, QMessageBox::Icon icon, const QString& text, const QString& informativeText)
{
    auto* alert = new QMessageBox(icon, text, text, QMessageBox::Ok, window);
    alert->setInformativeText(informativeText);
    alert->button(QMessageBox::Ok)->setText(QStringLiteral("好"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return alert;
}

void addAccessory(QMessageBox* alert, QWidget* accessory)
{
    // QMessageBox lays itself out on a grid with the buttons in the last row;
    // move them one row down and put the accessory in their row, under the texts.
    auto* grid = qobject_cast<QGridLayout*>(alert->layout());
    auto* buttons = alert->findChild<QDialogButtonBox*>();
    auto* text = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
    const int textColumn = column;
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    grid->addWidget(accessory, row, textColumn, Qt::AlignLeft);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

} // namespace Alert
