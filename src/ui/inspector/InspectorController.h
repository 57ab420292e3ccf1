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

    // The text of one file, as the panel shows it: one line per field, the rating last.
    static QString text(const QString& url, int rating);

    QWidget* panel() const { return m_panel; }
    QPlainTextEdit* textView() const { return m_textView; }

private:
    void ensurePanel();

    WorkQueue& m_workQueue;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_panel;
    QPointer<QPlainTextEdit> m_textView;
    AsyncLoader m_reads{this};
};
