#pragma once

#include "KeyMap.h"

#include "ratings/ColourLabel.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PreviewPanel;

// What the full-size preview pages through, and what its keys do to it: the
// panel's data source and delegate. Owns the panel, made on first use.
class PreviewModel : public QObject {
    Q_OBJECT

public:
    explicit PreviewModel(QObject* parent = nullptr);
    ~PreviewModel() override;

    // The images the panel pages through, in display order.
    QList<QString> urls;
    // Where the panel opens: the start that present() was given.
    qsizetype primedIndex = 0;
    // A rating, reject or label key pressed over the image on show, currentItem().
    KeyMap::MarkKeyHandler onMarkKey;

    // What the panel asks the owner: an image's rating and label, and a quick stand-in
    // (a cached thumbnail) while the sharp image decodes. `done` may run at
    // once or later on the main thread, with a null image when there is none.
    std::function<int(const QString& url)> ratingOf;
    std::function<ColourLabel(const QString& url)> labelOf;
    std::function<void(const QString& url, std::function<void(const QImage&)> done)> placeholderFor;
    // The middle of an image's sharpest region, as fractions (0 to 1) of the upright
    // image's width and height; Z from the keyboard zooms there. None when unknown.
    std::function<std::optional<QPointF>(const QString& url)> sharpestRegionOf;
    // The panel has closed: the owner takes the keyboard back.
    std::function<void()> onPanelClosed;

    // Shows the panel on `urls`, opening at `start` (clamped); nothing for an empty list.
    void present(const QList<QString>& urls, qsizetype start);

    // Data source.
    qsizetype numberOfPreviewItems() const { return urls.size(); }
    std::optional<QString> previewItemAt(qsizetype index) const;
    // The image on show; none while the panel is shut.
    std::optional<QString> currentItem() const;

    // Delegate: whether the model consumed this key press (Space closes, rating keys rate).
    bool handle(const KeyMap::Action& action);

    // The panel, made on first use; existingPanel() never makes one.
    PreviewPanel& panel();
    PreviewPanel* existingPanel() const { return m_panel.get(); }
    bool isPanelVisible() const;
    void closePanel();
    // Pages on to the next image; at the last it stays.
    void showNext();

signals:
    // The panel shows another image (opening, paging).
    void currentItemChanged(const QString& url);

private:
    std::unique_ptr<PreviewPanel> m_panel;
};
