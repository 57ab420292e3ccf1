#pragma once

#include "DropView.h"

class QGridLayout;
class QLabel;
class QSplitter;

// The window's content: the sidebar and the grid pane side by side. The grid
// pane stacks the empty-state hint over the grid, and the footer under both.
// Dropping a folder anywhere on it opens the folder.
class BrowserPanes : public DropView {
public:
    explicit BrowserPanes(QWidget* parent = nullptr);

    // Puts the grid under the empty-state hint; called once.
    void setGrid(QWidget* grid);

    QSplitter* splitView() const { return m_splitView; }
    QWidget* sidebarContainer() const { return m_sidebarContainer; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QLabel* footerLabel() const { return m_footerLabel; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLabelColors();

    QSplitter* m_splitView;
    QWidget* m_sidebarContainer;
    QWidget* m_gridPane;
    QGridLayout* m_gridLayout;
    QLabel* m_emptyLabel;
    QLabel* m_footerLabel;
};
