// The footer line, the empty-state hint, the export button's and the commands' states.
#include "AppDelegate.h"

#include "Strings.h"

#include <QLabel>
#include <QToolButton>

namespace {
// Shared by the footer and the empty-state hint, in the footer as the lead phrase when the folder
// has no items.
const QString noImages = QStringLiteral("此文件夹没有可识别的图片");
const QString shortcutHint =
    QStringLiteral("    Ctrl+E 导出 · 空格预览 · ⌫ 移到废纸篓 · 1-5 评分 · Ctrl+I 文件信息 · Ctrl+C 拷贝 · 拖动框选 · 方向键选择");
} // namespace

// Exactly one lead phrase is chosen, in this order: scan error, filtered count, plain count, no
// images. Then come the selection count and the only-rated and search suffixes, the last two left
// out while a scan error shows. The shortcut hint always ends the line.
QString AppDelegate::footerText() const
{
    QString text;
    if (m_scanError) {
        // The folder named falls back from the one the error recorded, to the current directory's
        // name, to an empty string.
        const QString folder = m_scanErrorFolder ? *m_scanErrorFolder
            : m_currentDirectory                 ? folderName(*m_currentDirectory)
                                                 : QString();
        text = QStringLiteral("无法读取 ") + folder + QStringLiteral("：") + *m_scanError;
    } else if (!m_items.isEmpty() && m_activeFilter) {
        text = Strings::Footer::filtered(m_items.size(), *m_activeFilter, m_context.visibleItems().size());
    } else if (!m_items.isEmpty()) {
        text = QStringLiteral("共 ") + QString::number(m_items.size()) + QStringLiteral(" 张图片");
    } else {
        text = noImages;
    }
    if (const qsizetype selected = selectedCount(); selected > 0)
        text += QStringLiteral(" · 已选 ") + QString::number(selected) + QStringLiteral(" 张");
    if (m_onlyRated && !m_scanError)
        text += QStringLiteral(" · 仅已评分");
    if (!m_searchQuery.isEmpty() && !m_scanError)
        text += QStringLiteral(" · 搜索「") + m_searchQuery + QStringLiteral("」");
    return text + shortcutHint;
}

// The order of checks decides the hint. A scan error wins. With items loaded but none visible,
// search explains the empty grid before the format filter, and the filter before only-rated.
// Without items, no current directory means no folder has been opened yet.
QString AppDelegate::emptyStateText() const
{
    if (m_scanError)
        return QStringLiteral("无法读取该文件夹\n") + *m_scanError;
    if (!m_items.isEmpty()) {
        if (!m_searchQuery.isEmpty())
            return QStringLiteral("没有匹配「") + m_searchQuery + QStringLiteral("」的图片");
        if (m_activeFilter)
            return QStringLiteral("没有匹配 .") + *m_activeFilter + QStringLiteral(" 筛选的图片");
        if (m_onlyRated)
            return QStringLiteral("没有已评分的图片（在网格中按 1–5 打分）");
        return noImages;
    }
    if (!m_currentDirectory)
        return QStringLiteral("将文件夹拖到这里\n或按 Ctrl+O 打开");
    return noImages;
}

void AppDelegate::updateFooter()
{
    if (m_footerLabel)
        m_footerLabel->setText(footerText());
    if (m_emptyLabel) {
        // The hint shows when the folder has no items or when every item is filtered out.
        const bool showing = !m_items.isEmpty() && !m_context.visibleItems().isEmpty();
        if (!showing)
            m_emptyLabel->setText(emptyStateText());
        m_emptyLabel->setVisible(!showing);
    }
    if (m_exportButton)
        m_exportButton->setEnabled(!m_context.visibleItems().isEmpty() && !isBusy());
    // Everything the commands' states read changes through here: loads, selection, jobs, filters.
    validateCommands();
}
