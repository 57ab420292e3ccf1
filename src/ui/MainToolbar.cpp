#include "MainToolbar.h"

#include "SearchField.h"
#include "SegmentedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A toolbar control with its label underneath.
QWidget* labelled(QWidget* control, const QString& label)
{
    auto* item = new QWidget;
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->addWidget(control, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(label);
    QFont font = caption->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    return item;
}

QToolButton* symbolButton(QStyle::StandardPixmap symbol, const QString& label, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setIcon(QApplication::style()->standardIcon(symbol));
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolTip(tooltip);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

QWidget* flexibleSpace()
{
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

QWidget* fixedSpace()
{
    auto* space = new QWidget;
    space->setFixedWidth(16);
    return space;
}

} // namespace

MainToolbar::MainToolbar(QWidget* parent)
    : QToolBar(QStringLiteral("MainToolbar"), parent)
    , m_openButton(symbolButton(QStyle::SP_DirOpenIcon, QStringLiteral("打开"), QStringLiteral("选择要浏览的文件夹 (⌘O)")))
    , m_exportButton(symbolButton(QStyle::SP_DialogSaveButton, QStringLiteral("导出"),
                                  QStringLiteral("把选中的图片复制到目标文件夹 (⌘E)")))
    , m_sortSegment(new SegmentedControl({QStringLiteral("名称"), QStringLiteral("日期"), QStringLiteral("拍摄日期")}))
    , m_filterPopup(new QComboBox)
    , m_sizeSlider(new QSlider(Qt::Horizontal))
    , m_searchField(new SearchField)
{
    setObjectName(QStringLiteral("MainToolbar"));
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setEnabled(false); // no customisation
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    m_exportButton->setEnabled(false); // the footer update enables it

    m_filterPopup->setFixedSize(110, 24);
    m_filterPopup->setToolTip(QStringLiteral("按文件后缀筛选（忽略大小写）"));

    m_sizeSlider->setRange(0, 4);
    m_sizeSlider->setPageStep(1);
    m_sizeSlider->setTickPosition(QSlider::TicksBelow);
    m_sizeSlider->setTickInterval(1);
    m_sizeSlider->setFixedWidth(110);

    m_searchField->setFixedSize(180, 24);
    m_searchField->setPlaceholderText(QStringLiteral("搜索文件名/路径/rating:5"));
    m_searchField->setToolTip(QStringLiteral("搜索文件名/路径/rating:5"));
    m_searchField->setClearButtonEnabled(true);

    addWidget(flexibleSpace());
    addWidget(m_openButton);
    addWidget(fixedSpace());
    addWidget(labelled(m_sortSegment, QStringLiteral("排序")));
    addWidget(labelled(m_filterPopup, QStringLiteral("筛选")));
    addWidget(labelled(m_sizeSlider, QStringLiteral("大小")));
    addWidget(labelled(m_searchField, QStringLiteral("搜索")));
    addWidget(flexibleSpace());
    addWidget(m_exportButton);

    keepKeyboardOff(m_openButton);
    keepKeyboardOff(m_exportButton);
    keepKeyboardOff(m_filterPopup);
    keepKeyboardOff(m_sizeSlider);
    for (QWidget* segment : m_sortSegment->findChildren<QWidget*>())
        keepKeyboardOff(segment);
}

void MainToolbar::keepKeyboardOff(QWidget* control)
{
    control->setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
}

bool MainToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel on its way through the toolbar must not change the sort, format or size.
    if (event->type() == QEvent::Wheel)
        return true;
    return QToolBar::eventFilter(watched, event);
}
