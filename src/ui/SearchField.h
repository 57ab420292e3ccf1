#pragma once

#include <QLineEdit>

#include <functional>

// The toolbar's search field, with a clear button. It takes the keyboard only
// when clicked (or through its shortcut) and gives it back when the user is
// done typing or clears it.
class SearchField : public QLineEdit {
public:
    explicit SearchField(QWidget* parent = nullptr);

    // Return, Enter, Escape or Tab (the text stays as it is), or the clear button.
    std::function<void()> onDone;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};
