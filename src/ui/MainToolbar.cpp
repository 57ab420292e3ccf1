/*
 * Lays the toolbar out as captioned items and wires each one to the window. The open and export
 * buttons trigger their commands. The sort segments trigger the sort commands. The format popup,
 * size slider and search field report through signals. The show* methods push the window's state
 * back in; showFormats and showThumbnailStep block signals so that this does not echo back as a
 * user choice. Every control except the search field is kept out of focus and has its wheel events
 * swallowed, so keys keep reaching the grid.
 */
#include "MainToolbar.h"

#include "CommandActions.h"

#include "SearchField.h"
#include "SegmentedControl.h"
#include "ToolbarIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The symbol buttons use the same value as their fixed height, so every control sits centred in
// one row.
constexpr int controlRowHeight = 28;
constexpr int captionPixels = 11;

// A toolbar item: its control centred in a row of one height for all items,
// its caption underneath in one size, so controls and captions line up across
// the toolbar. The control's accessible name is the caption.
QWidget* labelled(QWidget* control, const QString& caption)
{
    // The returned item owns the row and the caption. addWidget reparents the control into the
    // row.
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
    // The two expanding spaces share the leftover width. This centres the open-to-search group and
    // leaves export at the right end.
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

MainToolbar::MainToolbar(CommandActions& actions, QWidget* parent)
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

    // The buttons are their commands' and follow their enabled state.
    const auto command = [this](QToolButton* button, QAction* action) {
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        // enabledChanged only fires on a change, so the next line copies the state the action
        // already has.
        connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
        button->setEnabled(action->isEnabled());
    };
    command(m_openButton, actions.openFolder);
    command(m_exportButton, actions.exportSelection);
    m_sortSegment->onChanged = [&actions](int segment) {
        // The segment index is read as a stored sort value, the inverse of the rawValue used in
        // showSort. The segments' order must therefore match those stored values.
        switch (SortKeys::fromStoredValue(segment)) {
        case SortKey::name: actions.sortByName->trigger(); break;
        case SortKey::date: actions.sortByDate->trigger(); break;
        case SortKey::captureDate: actions.sortByCaptureDate->trigger(); break;
        case SortKey::focus: actions.sortByFocus->trigger(); break;
        }
    };
    // activated fires only on a user's choice, not on setCurrentIndex. The first item carries no
    // data, so choosing it sends nullopt, meaning no format filter.
    connect(m_filterPopup, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_filterPopup->itemData(index);
        emit formatChosen(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    connect(m_sizeSlider, &QSlider::valueChanged, this, &MainToolbar::thumbnailStepChosen);
    connect(m_searchField, &QLineEdit::textEdited, this, &MainToolbar::searchEdited);
    // The clear button changes the text without an edit.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Any emptying arrives here, including setText("") from showSearch. Deleting the last
        // character by typing is reported by both this and the textEdited connection.
        if (text.isEmpty())
            emit searchEdited(text);
    });
    m_searchField->onDone = [this] { emit searchDone(); };

    m_filterPopup->setFixedSize(110, 24);
    m_filterPopup->setToolTip(QStringLiteral("按文件后缀筛选（忽略大小写）"));
    m_filterPopup->setAccessibleDescription(m_filterPopup->toolTip());

    // Steps run 0 to 4, with a tick at each; Page Up and Page Down move one step.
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

    // The search field is left out so a click can still give it focus.
    keepKeyboardOff(m_openButton);
    keepKeyboardOff(m_exportButton);
    keepKeyboardOff(m_filterPopup);
    keepKeyboardOff(m_sizeSlider);
    // findChildren reaches every widget inside the segmented control, since those widgets, not the
    // container, receive the clicks and wheels.
    for (QWidget* segment : m_sortSegment->findChildren<QWidget*>())
        keepKeyboardOff(segment);
}

void MainToolbar::keepKeyboardOff(QWidget* control)
{
    // NoFocus keeps a click from taking focus away from the grid. The filter sends the control's
    // events through eventFilter below.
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

void MainToolbar::showSort(SortKey key, bool ascending)
{
    // The arrow beside the selected segment shows the direction: ▲ for ascending, ▼ for
    // descending.
    m_sortSegment->setSelectedSegment(SortKeys::rawValue(key), ascending ? QStringLiteral("▲") : QStringLiteral("▼"));
}

void MainToolbar::showFormats(const QStringList& extensions, const std::optional<QString>& active)
{
    // The blocker keeps the clearing, adding and re-selecting from emitting the popup's signals.
    const QSignalBlocker blocker(m_filterPopup);
    m_filterPopup->clear();
    m_filterPopup->addItem(QStringLiteral("全部格式"));
    for (const QString& extension : extensions)
        m_filterPopup->addItem(QLatin1Char('.') + extension, extension);
    // Example: extensions {"jpg", "raw"} and active "raw" give items all formats (0), .jpg (1) and
    // .raw (2), and findData returns 2. An unset or unlisted active gives −1, which is clamped to
    // 0, all formats.
    const int index = active ? m_filterPopup->findData(*active) : -1;
    m_filterPopup->setCurrentIndex(std::max(index, 0));
}

void MainToolbar::showThumbnailStep(int step)
{
    const QSignalBlocker blocker(m_sizeSlider);
    // Blocked so the owner's own update does not come back as thumbnailStepChosen.
    m_sizeSlider->setValue(step);
}

void MainToolbar::showSearch(const QString& text)
{
    // The field's text is compared after trimming. A field holding "cat " is left alone for "cat",
    // which keeps the user's trailing space and cursor.
    if (m_searchField->text().trimmed() != text)
        m_searchField->setText(text);
}

void MainToolbar::focusSearch()
{
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    // The whole text is selected so the next keystroke replaces the old query.
    m_searchField->selectAll();
}
