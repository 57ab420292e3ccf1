#pragma once

#include <QMessageBox>

namespace Alert {

// A sheet on `window` with one "好" button; it closes and deletes itself and
// never blocks the caller.
QMessageBox* show(QWidget* window, QMessageBox::Icon icon, const QString& text, const QString& informativeText);

// Puts `accessory` between the texts and the buttons of an alert whose texts
// and buttons are set already (setting them later rebuilds the layout).
void addAccessory(QMessageBox* alert, QWidget* accessory);

} // namespace Alert
