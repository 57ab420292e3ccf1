#pragma once

#include <QMessageBox>

namespace Alert {

// A sheet on `window` with one "好" button; it closes and deletes itself and
// never blocks the caller.
QMessageBox* show(QWidget* window, QMessageBox::Icon icon, const QString& text, const QString& informativeText);

} // namespace Alert
