/*
 * Builds and updates the progress sheet. The constructor lays out the label, bar and button, then
 * sets their first state through update(0, total). update switches between counted and busy
 * displays. A click or a reject only calls the owner's callback.
 */
#include "ProgressSheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressSheet::ProgressSheet(const QString& title, std::optional<qsizetype> total, const QString& cancelTitle,
                             std::function<void()> onCancel, QWidget* window)
    : QDialog(window, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_label(new QLabel)
    , m_indicator(new QProgressBar)
    , m_cancelButton(new QPushButton(cancelTitle))
    , m_onCancel(std::move(onCancel))
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedSize(380, 92);

    QFont font = m_label->font();
    font.setPointSize(12);
    m_label->setFont(font);
    m_indicator->setTextVisible(false);
    // Sets the bar's range and the label's text before the layout is built, so the sheet opens
    // already showing the first state.
    update(0, total);
    m_indicator->setFixedHeight(6);
    // With autoDefault off, Return in the sheet does not press cancel.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressSheet::cancelClicked);

    // Label on top; below it the bar, and the button centred on the bar.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    layout->addWidget(m_label, 0, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(m_indicator, 1, 0, Qt::AlignVCenter);
    layout->addWidget(m_cancelButton, 1, 1, Qt::AlignVCenter);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);
}

void ProgressSheet::update(qsizetype done, std::optional<qsizetype> total)
{
    if (!total) {
        m_indicator->setRange(0, 0); // busy: a bar standing still would look stuck
        m_label->setText(QString::number(done));
        return;
    }
    m_indicator->setRange(0, 100);
    // Totals of 0 and 1 divide by 1. Done 1 of total 1 shows 100; done 50 of total 200 gives 50 /
    // 200 × 100 = 25.
    const double divisor = *total < 2 ? 1.0 : double(*total);
    // The conversion truncates, so 199 of 200 shows 99 until the last item is done.
    m_indicator->setValue(int(double(done) / divisor * 100.0));
    m_label->setText(QString::number(done) + QStringLiteral(" / ") + QString::number(*total));
}

void ProgressSheet::cancelClicked()
{
    if (m_onCancel)
        m_onCancel();
}
