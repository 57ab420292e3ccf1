#pragma once

#include "AsyncLoader.h"

#include "ratings/ColourLabel.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <optional>

class WorkQueue;

// The file-information panel: a floating window listing one file's size, date,
// camera and exposure, its rating and its colour label. The metadata is read on the work queue;
// only the answer to the latest request is shown. Main thread only.
class InspectorController : public QObject {
public:
    static constexpr QSize panelSize{440, 320};

    // `owner`: the window the panel floats over.
    InspectorController(WorkQueue& workQueue, QWidget* owner, QObject* parent = nullptr);
    ~InspectorController() override;

    // Shows the panel in front (made on first use), leaving the keys where they are;
    // what it shows comes from update().
    void showPanel();
    // Hides the panel; a read still running is dropped.
    void hidePanel();
    bool isPanelVisible() const;

    // The information of `url`, or the no-selection text; nothing while the panel is hidden.
    // `rating`: -1 rejected, 0 none, 1 to 5 stars.
    // `files`: a shot's files (the JPEG and its RAW), each listed with its size; empty for one file.
    void update(const std::optional<QString>& url, int rating, ColourLabel label, const QList<QString>& files = {});
    // The rating or label of `url` changed: if it is the file shown, its rows
    // follow, without reading the file again.
    void showRating(const QString& url, int rating, ColourLabel label);

    // The text of one file, as the panel shows it: one line per field, then
    // the rating, then the label when it has one.
    static QString text(const QString& url, int rating, ColourLabel label);

    // The file shown (or asked for last); none while nothing is.
    const std::optional<QString>& shownURL() const { return m_url; }
    QWidget* panel() const { return m_panel; }
    QPlainTextEdit* textView() const { return m_textView; }
    // Counts the reads asked for (and the panel's closings): a rating must not add one.
    quint64 generation() const { return m_reads.generation(); }

private:
    void ensurePanel();
    void render();

    WorkQueue& m_workQueue;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_panel;
    QPointer<QPlainTextEdit> m_textView;
    AsyncLoader m_reads{this};
    std::optional<QString> m_url;    // the file asked for last
    int m_rating = 0;                // its rating
    ColourLabel m_label = ColourLabel::none;
    std::optional<QString> m_fields; // its fields, once read
};
