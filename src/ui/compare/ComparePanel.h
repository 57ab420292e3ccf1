#pragma once

#include <QPointer>
#include <QWidget>

class CompareController;

// The compare window. Its controller sees every key first; what it leaves
// goes the usual way. Showing and hiding, by any means, are told to it too;
// closing it closes the controller's look at the pairs.
class ComparePanel : public QWidget {
public:
    explicit ComparePanel(QWidget* parent = nullptr);

    QPointer<CompareController> controller;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
