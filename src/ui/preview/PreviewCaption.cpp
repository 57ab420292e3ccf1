/*
 * Builds the caption bar's four labels once and lays them out: name on the left, position in the
 * middle, colour label chip and rating on the right. setCaption refreshes all four in one call.
 * The right group gets the same stretch as the name, which keeps the position centred in the bar.
 */
#include "PreviewCaption.h"

#include "LabelMark.h"
#include "Strings.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

PreviewCaption::PreviewCaption(QWidget* parent)
    : QWidget(parent)
    , m_name(new QLabel(this))
    , m_position(new QLabel(this))
    , m_label(new QLabel(this))
    , m_rating(new QLabel(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(28, 28, 30));
    colors.setColor(QPalette::WindowText, QColor(225, 225, 228));
    setPalette(colors);
    // Long names give way; the position and the stars stay whole.
    m_name->setMinimumWidth(0);
    // The Ignored horizontal policy lets the name shrink below its text width instead of widening
    // the bar.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setTextFormat(Qt::PlainText);
    m_position->setAlignment(Qt::AlignCenter);
    m_rating->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stars in gold; "已拒绝" (drawn in the Text role) in the caption's own colour.
    QPalette starColors = colors;
    starColors.setColor(QPalette::WindowText, QColor(240, 190, 60));
    starColors.setColor(QPalette::Text, colors.color(QPalette::WindowText));
    m_rating->setPalette(starColors);
    QFont starFont = m_rating->font();
    starFont.setPointSizeF(starFont.pointSizeF() * 1.2);
    m_rating->setFont(starFont);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_position);
    // The label and the rating share the right side, as wide as the name's, so the position stays centred.
    auto* marks = new QHBoxLayout;
    marks->addStretch(1);
    marks->addWidget(m_label);
    marks->addSpacing(10);
    marks->addWidget(m_rating);
    layout->addLayout(marks, 1);
    // Hidden until setCaption receives a label other than none.
    m_label->hide();
}

void PreviewCaption::setCaption(const QString& name, qsizetype position, qsizetype count, int rating, ColourLabel label)
{
    m_name->setText(name);
    m_position->setText(QString::number(position) + QStringLiteral(" / ") + QString::number(count));
    // A negative rating shows the shared rating text in the Text role, which the palette above
    // sets to the caption's colour; 0 to 5 show stars in gold.
    m_rating->setText(rating < 0 ? Strings::Marks::rating(rating) : stars(rating));
    m_rating->setForegroundRole(rating < 0 ? QPalette::Text : QPalette::WindowText);
    m_label->setText(ColourLabels::displayName(label));
    m_label->setStyleSheet(LabelMark::chipStyleSheet(label));
    m_label->setVisible(label != ColourLabel::none);
}

QString PreviewCaption::nameText() const { return m_name->text(); }
QString PreviewCaption::positionText() const { return m_position->text(); }
QString PreviewCaption::ratingText() const { return m_rating->text(); }
QString PreviewCaption::labelText() const { return m_label->text(); }

QString PreviewCaption::stars(int rating)
{
    // Always five glyphs: rating 3 gives three filled and two empty; out-of-range values clamp, so
    // 7 gives five filled and -1 five empty.
    const int filled = std::clamp(rating, 0, 5);
    return QString(filled, QChar(0x2605)) + QString(5 - filled, QChar(0x2606));
}
