#pragma once

#include <QPointer>
#include <QWidget>

class CompareController;

// The compare window. Its controller sees every key first; what it leaves
// goes the usual way.
class ComparePanel : public QWidget {
public:
    explicit ComparePanel(QWidget* parent = nullptr);

    QPointer<CompareController> controller;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
