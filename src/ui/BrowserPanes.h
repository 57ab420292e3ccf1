#pragma once

#include "DropView.h"

#include <optional>

class QGridLayout;
class QLabel;
class QSplitter;

// The window's content: the sidebar and the grid pane side by side. The grid
// pane stacks the empty-state hint over the grid, and the footer under both.
// Dropping a folder anywhere on it opens the folder.
class BrowserPanes : public DropView {
public:
    explicit BrowserPanes(QWidget* parent = nullptr);

    static constexpr int sidebarWidth = 220;

    // Puts the grid under the empty-state hint; called once.
    void setGrid(QWidget* grid);
    // Puts `sidebar` into the sidebar pane; called once.
    void setSidebar(QWidget* sidebar);
    // Shown at its usual width, or hidden.
    void showSidebar(bool visible);

    void showFooter(const QString& text);
    // The hint over the grid, or none: the grid shows images.
    void showEmptyState(const std::optional<QString>& hint);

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
