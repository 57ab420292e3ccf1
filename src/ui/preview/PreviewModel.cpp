#include "PreviewModel.h"

#include "PreviewPanel.h"

#include <QPointer>

#include <algorithm>

PreviewModel::PreviewModel(QObject* parent)
    : QObject(parent)
{
}

PreviewModel::~PreviewModel()
{
    // Going away with the application: nobody is left to take the keyboard back.
    if (m_panel)
        m_panel->onClosed = nullptr;
}

PreviewPanel& PreviewModel::panel()
{
    if (!m_panel) {
        m_panel = std::make_unique<PreviewPanel>(this);
        m_panel->onClosed = [self = QPointer(this)] {
            if (self && self->onPanelClosed)
                self->onPanelClosed();
        };
    }
    return *m_panel;
}

bool PreviewModel::isPanelVisible() const { return m_panel && m_panel->isVisible(); }

void PreviewModel::closePanel()
{
    if (isPanelVisible())
        m_panel->orderOut();
}

void PreviewModel::present(const QList<QString>& list, qsizetype start)
{
    if (list.isEmpty())
        return;
    urls = list;
    // The index the panel opens on is the caller's start, however the panel gets
    // its list: there is no second hand-over that could reset it to the first image.
    primedIndex = std::clamp<qsizetype>(start, 0, list.size() - 1);
    PreviewPanel& shown = panel();
    shown.reloadData();
    shown.setCurrentPreviewItemIndex(primedIndex);
    shown.makeKeyAndOrderFront();
}

std::optional<QString> PreviewModel::previewItemAt(qsizetype index) const
{
    if (index < 0 || index >= urls.size())
        return std::nullopt;
    return urls[index];
}

std::optional<QString> PreviewModel::currentItem() const
{
    return m_panel ? previewItemAt(m_panel->currentPreviewItemIndex()) : std::nullopt;
}

bool PreviewModel::handle(const KeyMap::Action& action)
{
    if (action.command == KeyMap::Command::togglePreview) {
        closePanel();
        return true;
    }
    if (!KeyMap::isMark(action.command) || !currentItem())
        return false;
    // The caption follows the marks as the owner's context tells of them.
    if (onMarkKey)
        onMarkKey(action);
    return true;
}

void PreviewModel::showNext()
{
    if (m_panel && m_panel->currentPreviewItemIndex() + 1 < numberOfPreviewItems())
        m_panel->setCurrentPreviewItemIndex(m_panel->currentPreviewItemIndex() + 1);
}
