#include "MainToolbar.h"

#include "SearchField.h"
#include "SegmentedControl.h"
#include "ToolbarIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int controlRowHeight = 28;
constexpr int captionPixels = 11;

// A toolbar item: its control centred in a row of one height for all items,
// its caption underneath in one size, so controls and captions line up across
// the toolbar. The control's accessible name is the caption.
QWidget* labelled(QWidget* control, const QString& caption)
{
    control->setAccessibleName(caption);
    auto* item = new QWidget;
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
    auto* row = new QWidget;
    row->setFixedHeight(controlRowHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(control, 0, Qt::AlignCenter);
    layout->addWidget(row);
    auto* label = new QLabel(caption);
    QFont font = label->font();
    font.setPixelSize(captionPixels);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(label);
    return item;
}

QToolButton* symbolButton(const QIcon& symbol, const QString& label, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setIcon(symbol);
    button->setIconSize(QSize(ToolbarIcons::size, ToolbarIcons::size));
    button->setText(label);
    button->setToolTip(tooltip);
    button->setAccessibleDescription(tooltip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFixedSize(36, controlRowHeight);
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
    , m_openButton(symbolButton(ToolbarIcons::folder(), QStringLiteral("打开"), QStringLiteral("选择要浏览的文件夹 (Ctrl+O)")))
    , m_exportButton(symbolButton(ToolbarIcons::exportToFolder(), QStringLiteral("导出"),
                                  QStringLiteral("把选中的图片复制到目标文件夹 (Ctrl+E)")))
    , m_sortSegment(new SegmentedControl({QStringLiteral("名称"), QStringLiteral("日期"), QStringLiteral("拍摄日期")}))
    , m_filterPopup(new QComboBox)
    , m_sizeSlider(new QSlider(Qt::Horizontal))
    , m_searchField(new SearchField)
{
    setObjectName(QStringLiteral("MainToolbar"));
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setEnabled(false); // no customisation

    m_exportButton->setEnabled(false); // the footer update enables it

    m_filterPopup->setFixedSize(110, 24);
    m_filterPopup->setToolTip(QStringLiteral("按文件后缀筛选（忽略大小写）"));
    m_filterPopup->setAccessibleDescription(m_filterPopup->toolTip());

    m_sizeSlider->setRange(0, 4);
    m_sizeSlider->setPageStep(1);
    m_sizeSlider->setTickPosition(QSlider::TicksBelow);
    m_sizeSlider->setTickInterval(1);
    m_sizeSlider->setFixedWidth(110);

    m_searchField->setFixedSize(180, 24);
    m_searchField->setPlaceholderText(QStringLiteral("搜索文件名/路径/rating:5"));
    m_searchField->setToolTip(QStringLiteral("搜索文件名/路径/rating:5"));
    m_searchField->setAccessibleDescription(m_searchField->toolTip());

    addWidget(flexibleSpace());
    addWidget(labelled(m_openButton, QStringLiteral("打开")));
    addWidget(fixedSpace());
    addWidget(labelled(m_sortSegment, QStringLiteral("排序")));
    addWidget(labelled(m_filterPopup, QStringLiteral("筛选")));
    addWidget(labelled(m_sizeSlider, QStringLiteral("大小")));
    addWidget(labelled(m_searchField, QStringLiteral("搜索")));
    addWidget(flexibleSpace());
    addWidget(labelled(m_exportButton, QStringLiteral("导出")));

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
