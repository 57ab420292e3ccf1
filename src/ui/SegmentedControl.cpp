#include "SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    // Clicking the selected segment again matters: it flips the sort direction.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (onChanged)
            onChanged(id);
    });
}

int SegmentedControl::selectedSegment() const { return m_group->checkedId(); }

void SegmentedControl::setSelectedSegment(int segment)
{
    if (QAbstractButton* button = m_group->button(segment))
        button->setChecked(true);
}
