#pragma once

#include "library/GridIndexMap.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Sections of equally sized items flowing in rows, each section optionally
// headed. Rebuilt in O(sections) when sections, item size or width change;
// every query costs O(log sections) plus the items it returns, so 100,000
// items cost nothing per frame. All coordinates are content coordinates.
class GridFlowLayout {
public:
    static constexpr int sectionInset = 12;
    static constexpr int spacing = 8;

    struct Section {
        qsizetype count = 0;
        int headerHeight = 0;
    };

    void setSections(QList<Section> sections);
    void setItemSize(QSize size);
    void setWidth(int width);

    QSize itemSize() const { return m_itemSize; }
    int width() const { return m_width; }
    qsizetype sectionCount() const { return m_sections.size(); }
    qsizetype itemCount(qsizetype section) const;
    int headerHeight(qsizetype section) const;
    int contentHeight() const { return m_sectionTops.last(); }
    int itemsPerRow() const { return m_columns; }
    bool isValid(const GridIndexPath& path) const;

    QRect itemRect(const GridIndexPath& path) const;
    std::optional<GridIndexPath> itemAt(QPoint point) const;
    // Items whose frames meet the rectangle, in grid order.
    QList<GridIndexPath> itemsIntersecting(const QRect& rect) const;
    // Sections whose extent meets [top, bottom), as a half-open range.
    std::pair<qsizetype, qsizetype> sectionsIntersecting(int top, int bottom) const;
    // The header of a section pinned to the visible top while its section is on screen.
    QRect pinnedHeaderRect(qsizetype section, int visibleTop) const;

    // Every item between two paths, both included, in grid order.
    QList<GridIndexPath> itemsBetween(const GridIndexPath& a, const GridIndexPath& b) const;

private:
    void rebuild();
    int itemsTop(qsizetype section) const;
    int columnX(int column) const;
    std::optional<int> columnAt(int x) const;

    QList<Section> m_sections;
    QList<int> m_sectionTops{0}; // one more than sections: the last is the content height
    QSize m_itemSize{106, 126};
    int m_width = 0;
    int m_columns = 1;
    double m_columnStep = 0;
};
