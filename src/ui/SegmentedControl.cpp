#include "SegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_labels(labels)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        // Room for a mark from the start, so marking a segment never shifts the row.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(labels[i] + QStringLiteral(" ▲")) + 16);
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

void SegmentedControl::setSelectedSegment(int segment, const QString& mark)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        QAbstractButton* button = m_group->button(i);
        const bool selected = i == segment;
        button->setText(selected && !mark.isEmpty() ? m_labels[i] + QLatin1Char(' ') + mark : m_labels[i]);
        button->setAccessibleName(m_labels[i]);
        if (selected)
            button->setChecked(true);
        // The selected segment is filled with the accent, as the selection is everywhere else.
        QPalette colors; // only the roles set here; the rest follow the window's palette
        if (selected) {
            colors.setColor(QPalette::Button, palette().color(QPalette::Highlight));
            colors.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
        }
        button->setPalette(colors);
    }
}
