#pragma once

#include "library/SortKey.h"

#include <QStringList>
#include <QToolBar>

#include <optional>

class CommandActions;
class QComboBox;
class QSlider;
class QToolButton;
class SearchField;
class SegmentedControl;

// The main window's toolbar: open, sort, filter, size, search and export. Its
// controls never keep the keyboard and ignore a wheel passing over them, so
// keys keep reaching the grid after a click; only the search field takes focus.
// The buttons and the sort segments trigger the window's commands and follow
// their enabled state; the rest is shown through the setters and reported by
// the signals.
class MainToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit MainToolbar(CommandActions& actions, QWidget* parent = nullptr);

    void showSort(SortKey key, bool ascending);
    // The formats of the folder (lower-cased extensions, in order) and the one chosen.
    void showFormats(const QStringList& extensions, const std::optional<QString>& active);
    void showThumbnailStep(int step);
    void showSearch(const QString& text);
    // The search field takes the keyboard, its text selected.
    void focusSearch();

signals:
    void formatChosen(const std::optional<QString>& extension);
    void thumbnailStepChosen(int step);
    // Every edit, the clear button's included.
    void searchEdited(const QString& text);
    // Return, Enter, Escape or Tab in the search field.
    void searchDone();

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
