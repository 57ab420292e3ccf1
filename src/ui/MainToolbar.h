#pragma once

#include <QToolBar>

class QComboBox;
class QSlider;
class QToolButton;
class SearchField;
class SegmentedControl;

// The main window's toolbar: open, sort, filter, size, search and export. Its
// controls never keep the keyboard and ignore a wheel passing over them, so
// keys keep reaching the grid after a click; only the search field takes focus.
class MainToolbar : public QToolBar {
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    QToolButton* openButton() const { return m_openButton; }
    QToolButton* exportButton() const { return m_exportButton; }
    SegmentedControl* sortSegment() const { return m_sortSegment; }
    QComboBox* filterPopup() const { return m_filterPopup; }
    QSlider* sizeSlider() const { return m_sizeSlider; }
    SearchField* searchField() const { return m_searchField; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepKeyboardOff(QWidget* control);

    QToolButton* m_openButton;
    QToolButton* m_exportButton;
    SegmentedControl* m_sortSegment;
    QComboBox* m_filterPopup;
    QSlider* m_sizeSlider;
    SearchField* m_searchField;
};
