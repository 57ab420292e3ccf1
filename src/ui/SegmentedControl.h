#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;

// A row of exclusive, joined buttons; one segment is selected at a time.
class SegmentedControl : public QWidget {
public:
    SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int selectedSegment() const;
    // Changes the selection without calling onChanged.
    void setSelectedSegment(int segment);

    // Called when the user clicks a segment, also the one already selected.
    std::function<void(int segment)> onChanged;

private:
    QButtonGroup* m_group;
};
