#pragma once

#include "AsyncLoader.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <optional>

class WorkQueue;

// The file-information panel: a floating window listing one file's size, date,
// camera and exposure, and its rating. The metadata is read on the work queue;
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
    void update(const std::optional<QString>& url, int rating);
    // The rating of `url` changed: if it is the file shown, its rating row
    // follows, without reading the file again.
    void showRating(const QString& url, int rating);

    // The text of one file, as the panel shows it: one line per field, the rating last.
    static QString text(const QString& url, int rating);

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
    std::optional<QString> m_fields; // its fields, once read
};
