#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;

// A row of exclusive, joined buttons; one segment is selected at a time.
class SegmentedControl : public QWidget {
public:
    SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int selectedSegment() const;
    // Changes the selection without calling onChanged. A non-empty `mark`
    // follows the selected segment's label (the sort direction, say).
    void setSelectedSegment(int segment, const QString& mark = {});

    // Called when the user clicks a segment, also the one already selected.
    std::function<void(int segment)> onChanged;

private:
    QButtonGroup* m_group;
    QStringList m_labels;
};
