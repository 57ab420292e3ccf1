/*
 * Lays out sections of equal-size items in justified rows and answers geometry queries in content
 * coordinates. Each setter stores its value and calls rebuild(), which works out the column count,
 * the column step and a running table of section tops whose last entry is the content height.
 * Point, rectangle and header queries find their sections by binary search in that table through
 * sectionsIntersecting(), then get rows and columns by arithmetic, so their cost does not grow
 * with the item count. Paths outside the current sections fail isValid(), and the queries that
 * check it return nothing for them.
 */
#include "GridFlowLayout.h"

#include "GridIndexPathHash.h"

#include <algorithm>
#include <cmath>

void GridFlowLayout::setSections(QList<Section> sections)
{
    m_sections = std::move(sections);
    rebuild();
}

void GridFlowLayout::setItemSize(QSize size)
{
    m_itemSize = size;
    rebuild();
}

void GridFlowLayout::setWidth(int width)
{
    m_width = width;
    rebuild();
}

qsizetype GridFlowLayout::itemCount(qsizetype section) const
{
    // Sections that do not exist count as empty, so isValid() rejects paths into them.
    return section >= 0 && section < m_sections.size() ? m_sections[section].count : 0;
}

int GridFlowLayout::headerHeight(qsizetype section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].headerHeight : 0;
}

bool GridFlowLayout::isValid(const GridIndexPath& path) const
{
    return path.item >= 0 && path.item < itemCount(path.section);
}

void GridFlowLayout::rebuild()
{
    // E.g. width 500 leaves 476 between the insets; with item width 106 and spacing 8, (476 + 8) /
    // 114 gives 4 columns and a step of (476 − 106) / 3 ≈ 123.33, so columns start at 12, 135, 259
    // and 382, and the last ends at 488, the right inset.
    const int available = m_width - 2 * sectionInset;
    const int itemWidth = m_itemSize.width();
    // At least one column, even when the width cannot hold an item; exactly one while the width or
    // the item width is zero or less.
    m_columns = available > 0 && itemWidth > 0 ? std::max(1, (available + spacing) / (itemWidth + spacing)) : 1;
    // Full rows are justified; the spare width goes between the columns so they line up in every row.
    m_columnStep = m_columns > 1 ? double(available - itemWidth) / (m_columns - 1) : 0;

    const int rowStep = m_itemSize.height() + spacing;
    m_sectionTops.resize(m_sections.size() + 1);
    int top = 0;
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        m_sectionTops[s] = top;
        // Ceiling division: 9 items in 4 columns take 3 rows, which with a row step of 134 are 3 ×
        // 134 − 8 = 394 high, with no spacing after the last row.
        const qsizetype rows = (m_sections[s].count + m_columns - 1) / m_columns;
        const int itemsHeight = rows > 0 ? int(rows * rowStep - spacing) : 0;
        // Each section adds its header, the inset above and below its items, and the items; an
        // empty section still takes its header plus 24.
        top += m_sections[s].headerHeight + 2 * sectionInset + itemsHeight;
    }
    m_sectionTops.last() = top;
}

int GridFlowLayout::itemsTop(qsizetype section) const
{
    // No bounds check here: callers pass sections they already know exist.
    return m_sectionTops[section] + m_sections[section].headerHeight + sectionInset;
}

int GridFlowLayout::columnX(int column) const
{
    return sectionInset + int(std::lround(column * m_columnStep));
}

std::optional<int> GridFlowLayout::columnAt(int x) const
{
    // The one-column case skips the division, since the step is then 0. E.g. with the step 123.33
    // above, x = 250 estimates column 1, whose item spans 135 to 241, so the point lies in the gap
    // and gives nothing.
    const int column = m_columns > 1 ? std::clamp(int(std::floor((x - sectionInset) / m_columnStep)), 0, m_columns - 1) : 0;
    const int left = columnX(column);
    if (x < left || x >= left + m_itemSize.width())
        return std::nullopt;
    return column;
}

QRect GridFlowLayout::itemRect(const GridIndexPath& path) const
{
    if (!isValid(path))
        return {};
    // Items fill rows left to right: item 5 in 4 columns is row 1, column 1.
    const int row = int(path.item / m_columns);
    const int column = int(path.item % m_columns);
    return QRect(QPoint(columnX(column), itemsTop(path.section) + row * (m_itemSize.height() + spacing)), m_itemSize);
}

std::pair<qsizetype, qsizetype> GridFlowLayout::sectionsIntersecting(int top, int bottom) const
{
    // m_sectionTops[s + 1] is the bottom of section s.
    const auto tops = m_sectionTops.cbegin();
    // The first section whose bottom lies below top, e.g. tops {0, 200, 500} and a query [250,
    // 251) give 1.
    const auto first = std::upper_bound(tops + 1, m_sectionTops.cend(), top) - (tops + 1);
    // The number of sections starting above bottom, 2 in the same example, so the range is section
    // 1 alone.
    const auto last = std::lower_bound(tops, m_sectionTops.cend() - 1, bottom) - tops;
    // The max keeps the range empty rather than inverted when the query lies past the content.
    return {first, std::max(first, qsizetype(last))};
}

std::optional<GridIndexPath> GridFlowLayout::itemAt(QPoint point) const
{
    // A one-pixel query yields at most the one section holding y.
    const auto [first, last] = sectionsIntersecting(point.y(), point.y() + 1);
    if (first >= last)
        return std::nullopt;
    const qsizetype section = first;
    const int rowStep = m_itemSize.height() + spacing;
    const int offset = point.y() - itemsTop(section);
    // Rejects points in the header and inset above the items and in the spacing between rows; e.g.
    // offset 130 with row step 134 is 4 px into the gap below row 0.
    if (offset < 0 || offset % rowStep >= m_itemSize.height())
        return std::nullopt;
    const std::optional<int> column = columnAt(point.x());
    if (!column)
        return std::nullopt;
    const GridIndexPath path{section, qsizetype(offset / rowStep) * m_columns + *column};
    // A point under an empty column of a short last row gives an item number past the count and is
    // rejected here.
    return isValid(path) ? std::optional(path) : std::nullopt;
}

QList<GridIndexPath> GridFlowLayout::itemsIntersecting(const QRect& rect) const
{
    QList<GridIndexPath> paths;
    if (rect.isEmpty())
        return paths;
    // The rectangle's span of columns is found once and reused for every row.
    int firstColumn = m_columns, lastColumn = -1;
    for (int column = 0; column < m_columns; ++column) {
        const int left = columnX(column);
        // QRect's right() and bottom() are inclusive, hence <= against them and > against the left
        // and top edges.
        if (left <= rect.right() && left + m_itemSize.width() > rect.left()) {
            firstColumn = std::min(firstColumn, column);
            lastColumn = column;
        }
    }
    if (lastColumn < 0)
        return paths;

    const int rowStep = m_itemSize.height() + spacing;
    const auto [first, last] = sectionsIntersecting(rect.top(), rect.bottom() + 1);
    for (qsizetype section = first; section < last; ++section) {
        const qsizetype count = m_sections[section].count;
        const qsizetype rows = (count + m_columns - 1) / m_columns;
        const int top = itemsTop(section);
        // A conservative first row, possibly one too early; the rowTop check below skips rows that
        // miss.
        const qsizetype firstRow = std::max<qsizetype>(0, (rect.top() - top - m_itemSize.height()) / rowStep);
        // −1 when the rectangle ends above the section's items, which leaves the row loop empty.
        const qsizetype lastRow = std::min<qsizetype>(rows - 1, rect.bottom() < top ? -1 : (rect.bottom() - top) / rowStep);
        for (qsizetype row = firstRow; row <= lastRow; ++row) {
            const int rowTop = top + int(row * rowStep);
            if (rowTop > rect.bottom() || rowTop + m_itemSize.height() <= rect.top())
                continue;
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const qsizetype item = row * m_columns + column;
                // Skips the empty columns of a section's short last row.
                if (item < count)
                    paths.append({section, item});
            }
        }
    }
    return paths;
}

QRect GridFlowLayout::pinnedHeaderRect(qsizetype section, int visibleTop) const
{
    const int height = headerHeight(section);
    if (height <= 0)
        return {};
    const int natural = m_sectionTops[section];
    const int lowest = m_sectionTops[section + 1] - height;
    // The header follows the visible top but stays between its own section top and the point where
    // its bottom meets the section's end, so the next section pushes it up; e.g. a section
    // spanning 0 to 500 with a 30 px header at visible top 480 puts it at 470.
    return QRect(0, std::clamp(visibleTop, natural, std::max(natural, lowest)), m_width, height);
}

QList<GridIndexPath> GridFlowLayout::itemsBetween(const GridIndexPath& a, const GridIndexPath& b) const
{
    QList<GridIndexPath> paths;
    if (!isValid(a) || !isValid(b))
        return paths;
    // Orders the ends with the path ordering of GridIndexPathHash.h, so a range picked upward
    // works too; sections in between are taken whole.
    GridIndexPath from = std::min(a, b);
    const GridIndexPath to = std::max(a, b);
    for (qsizetype section = from.section; section <= to.section; ++section) {
        const qsizetype begin = section == from.section ? from.item : 0;
        // An empty section in between gives an end of −1 and adds nothing.
        const qsizetype end = section == to.section ? to.item : m_sections[section].count - 1;
        for (qsizetype item = begin; item <= end; ++item)
            paths.append({section, item});
    }
    return paths;
}
