/*
 * Builds the window's content: a horizontal splitter with a sidebar container on the left and a
 * grid pane on the right. The grid pane's layout holds the grid and the centred hint in row 0 and
 * the footer in row 1. setGrid and setSidebar fill the panes, and showSidebar, showFooter and
 * showEmptyState change them later. Resizes of the grid pane make the hint measure itself again,
 * and palette changes recolour both labels; drops go to the DropView base.
 */
#include "BrowserPanes.h"

#include "ElidingLabel.h"
#include "SystemColors.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int hintMaximumWidth = 500;
// Taken off the pane's width so the hint keeps clear of the pane's edges.
constexpr int hintMargin = 24;

// The empty-window hint: as wide as its longest line needs, up to 500 pixels
// or the pane's width, so a short hint never wraps and a long one wraps into
// wide lines.
class HintLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        // Without a parent the hint measures at the 500-pixel cap; a 300-pixel pane gives 276.
        const int available = parentWidget() ? parentWidget()->width() - hintMargin : hintMaximumWidth;
        // The 80-pixel floor covers a pane not yet laid out (width 0 gives -24); a 1000-pixel pane
        // gives 976, clamped to 500.
        const int width = std::clamp(available, 80, hintMaximumWidth);
        // The 10'000-pixel-tall box lets the whole wrapped text be measured, and the rect's width
        // is that of its longest line, so a short hint comes back narrower than `width`.
        const QRect text = fontMetrics().boundingRect(QRect(0, 0, width, 10'000), Qt::AlignCenter | Qt::TextWordWrap,
                                                      this->text());
        // A pixel of slack, so drawing at this width wraps where measuring did.
        return text.size() + QSize(2, 0);
    }
    // Minimum equals preferred, so the layout never squeezes the hint narrower than it was
    // measured, which would wrap it differently.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QFont pixelFont(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

} // namespace

BrowserPanes::BrowserPanes(QWidget* parent)
    : DropView(parent)
    , m_splitView(new QSplitter(Qt::Horizontal))
    , m_sidebarContainer(new QWidget)
    , m_gridPane(new QWidget)
    , m_gridLayout(new QGridLayout(m_gridPane))
    , m_emptyLabel(new HintLabel(QStringLiteral("将文件夹拖到这里\n或按 Ctrl+O 打开")))
    , m_footerLabel(new ElidingLabel(QStringLiteral("将文件夹拖到这里，或按 Ctrl+O 打开")))
{
    // No margins, so the splitter fills the whole view.
    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_splitView->setHandleWidth(1);
    // Panes cannot be dragged to nothing; the sidebar stops at its 120-pixel minimum.
    m_splitView->setChildrenCollapsible(false);
    rootLayout->addWidget(m_splitView);

    m_sidebarContainer->setMinimumWidth(120);
    m_splitView->addWidget(m_sidebarContainer);
    m_splitView->addWidget(m_gridPane);
    // Only the grid pane stretches, so resizing the window changes the grid's width and the
    // sidebar keeps its own.
    m_splitView->setStretchFactor(1, 1);

    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    // Row 0 takes all spare height; the footer row keeps its natural height.
    m_gridLayout->setRowStretch(0, 1);

    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setFont(pixelFont(m_emptyLabel->font(), 16));
    // Aligned, not filling the cell, so the label takes its size hint; setGrid puts the grid into
    // this same cell.
    m_gridLayout->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);
    // Lets eventFilter see the grid pane's resizes.
    m_gridPane->installEventFilter(this);

    m_footerLabel->setFont(pixelFont(m_footerLabel->font(), 11));
    applyLabelColors();
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(12, 2, 12, 4);
    footerLayout->addWidget(m_footerLabel);
    // Row 1, under both the grid and the hint.
    m_gridLayout->addWidget(footer, 1, 0);
}

void BrowserPanes::setGrid(QWidget* grid)
{
    // The grid fills cell (0, 0) while the hint stays centred in it.
    m_gridLayout->addWidget(grid, 0, 0);
    m_emptyLabel->raise(); // the hint shows over the grid
}

void BrowserPanes::setSidebar(QWidget* sidebar)
{
    // Zero margins and spacing, so the sidebar fills its container.
    auto* layout = new QVBoxLayout(m_sidebarContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar);
}

void BrowserPanes::showSidebar(bool visible)
{
    m_sidebarContainer->setVisible(visible);
    // The sidebar gets sidebarWidth and the grid the rest; the splitter may not be laid out yet,
    // so the larger of its width and this view's is used, e.g. 1000 gives {220, 780}.
    if (visible)
        m_splitView->setSizes({sidebarWidth, std::max(m_splitView->width(), width()) - sidebarWidth});
}

void BrowserPanes::showFooter(const QString& text) { m_footerLabel->setText(text); }

void BrowserPanes::showEmptyState(const std::optional<QString>& hint)
{
    // The text is only replaced for a hint, so hiding it keeps the last text.
    if (hint)
        m_emptyLabel->setText(*hint);
    m_emptyLabel->setVisible(hint.has_value());
}

void BrowserPanes::applyLabelColors()
{
    // Both colours derive from this view's palette and are set as WindowText on each label's own
    // palette.
    const QPalette& colors = palette();
    QPalette footer = m_footerLabel->palette();
    footer.setColor(QPalette::WindowText, SystemColors::secondaryLabel(colors));
    m_footerLabel->setPalette(footer);
    QPalette hint = m_emptyLabel->palette();
    hint.setColor(QPalette::WindowText, SystemColors::tertiaryLabel(colors));
    m_emptyLabel->setPalette(hint);
}

void BrowserPanes::changeEvent(QEvent* event)
{
    // Base handling runs first; the colours are derived again only on a palette change.
    DropView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyLabelColors();
}

bool BrowserPanes::eventFilter(QObject* watched, QEvent* event)
{
    // The hint's width follows the pane's.
    if (watched == m_gridPane && event->type() == QEvent::Resize)
        m_emptyLabel->updateGeometry();
    // The event is never consumed here.
    return DropView::eventFilter(watched, event);
}
