#pragma once

#include <QMainWindow>

#include <functional>

// The one main window. Closing it asks its owner first (the quit guard).
class MainWindow : public QMainWindow {
public:
    using QMainWindow::QMainWindow;

    // Returns whether the window may close now.
    std::function<bool()> onCloseRequested;
    std::function<void()> onActivated;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};
