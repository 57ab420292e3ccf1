#include "Alert.h"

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

} // namespace Alert
