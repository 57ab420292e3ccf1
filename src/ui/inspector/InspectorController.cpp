/*
 * Drives a floating, read-only text window showing one file's metadata, rating and colour label.
 * ensurePanel builds the window on first show. update() records the file, then reads its fields
 * and the shot's file sizes on the work queue through m_reads, and render() joins the answer with
 * the current rating and label. Each update or hide invalidates m_reads, so only the latest read
 * can land. showRating re-renders from the fields already read.
 */
#include "inspector/InspectorController.h"

#include "metadata/ImageMetadataReader.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FilePath.h"
#include "platform/FileStatus.h"
#include "platform/WorkQueue.h"

#include "Strings.h"

#include <QFontDatabase>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
const QString untitled = QStringLiteral("文件信息");
constexpr int textPointSize = 12;

QString titleOf(const QString& url) { return FilePath::displayName(FilePath::fileNameOf(url)); }
} // namespace

InspectorController::InspectorController(WorkQueue& workQueue, QWidget* owner, QObject* parent)
    : QObject(parent), m_workQueue(workQueue), m_owner(owner)
{
}

// The panel has the owner window as its parent, so it is deleted here explicitly; if the owner has
// already destroyed it, the QPointer is null and this does nothing.
InspectorController::~InspectorController() { delete m_panel.data(); }

void InspectorController::ensurePanel()
{
    // An existing panel is reused; one destroyed along with its owner leaves a null pointer, and a
    // new panel is built.
    if (m_panel)
        return;
    // A tool window floats over its owner and closes to hidden.
    auto* panel = new QWidget(m_owner, Qt::Tool);
    // The grid keeps the keys, so the arrows and ratings go on while the panel follows.
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setWindowTitle(untitled);
    panel->resize(panelSize);
    auto* text = new QPlainTextEdit(panel);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setFrameShape(QFrame::NoFrame);
    text->document()->setDocumentMargin(8);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(textPointSize);
    font.setWeight(QFont::Normal);
    text->setFont(font);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    m_textView = text;
    m_panel = panel;
}

void InspectorController::showPanel()
{
    ensurePanel();
    m_panel->show();
    m_panel->raise();
}

void InspectorController::hidePanel()
{
    // Invalidating here means a read that answers after the hide cannot write stale text into the
    // hidden panel.
    m_reads.invalidate();
    if (m_panel)
        m_panel->hide();
}

bool InspectorController::isPanelVisible() const { return m_panel && m_panel->isVisible(); }

namespace {

QString fieldLines(const QString& url)
{
    QStringList lines;
    // One line per field, as label, full-width colon, value; a file without fields gives an empty
    // string.
    for (const ImageMetadataReader::Field& field : ImageMetadataReader::read(url))
        lines.append(field.label + QStringLiteral("：") + field.value);
    return lines.join(QLatin1Char('\n'));
}

// A shot's files, each on its own line with its size.
QString fileLines(const QList<QString>& files)
{
    QStringList lines;
    for (const QString& file : files) {
        // A file whose status cannot be read is still listed, just without the bracketed size.
        const std::optional<FileStatus> status = FileStatus::of(file);
        lines.append(QStringLiteral("文件：") + FilePath::displayName(FilePath::fileNameOf(file))
                     + (status ? QStringLiteral("（") + ByteCountFormatter::fileSize(status->size) + QStringLiteral("）")
                               : QString()));
    }
    return lines.join(QLatin1Char('\n'));
}

QString joined(const QString& fields, int rating, ColourLabel label)
{
    QStringList lines;
    if (!fields.isEmpty())
        lines.append(fields);
    // The rating line is present even for rating 0: two field lines, rating 3 and no label give
    // three lines.
    lines.append(QStringLiteral("评分：") + Strings::Marks::rating(rating));
    // An image without a label has no label row.
    if (const QString labelLine = Strings::Marks::label(label); !labelLine.isEmpty())
        lines.append(labelLine);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString InspectorController::text(const QString& url, int rating, ColourLabel label)
{
    return joined(fieldLines(url), rating, label);
}

void InspectorController::update(const std::optional<QString>& url, int rating, ColourLabel label, const QList<QString>& files)
{
    // While the panel is hidden, updates are dropped entirely, so showing the panel does not
    // refresh its text until the next update.
    if (!isPanelVisible())
        return;
    // Invalidated before m_fields is reset, so an older read cannot fill in the fields of the
    // newly selected file.
    m_reads.invalidate();
    m_url = url;
    m_rating = rating;
    m_label = label;
    m_fields.reset();
    m_panel->setWindowTitle(url ? titleOf(*url) : untitled);
    if (!url) {
        m_textView->setPlainText(QStringLiteral("没有选中图片"));
        return;
    }
    m_reads.run(m_workQueue, [url = *url, files] {
        QStringList parts{fieldLines(url), fileLines(files)};
        // Drops an empty field block or an empty file list, so no blank line appears.
        parts.removeAll(QString());
        return parts.join(QLatin1Char('\n'));
    }, [this](const QString& fields) {
        if (!isPanelVisible())
            return;
        m_fields = fields;
        render();
    });
}

void InspectorController::showRating(const QString& url, int rating, ColourLabel label)
{
    if (!isPanelVisible() || m_url != url)
        return;
    m_rating = rating;
    m_label = label;
    // Before the read answers there is nothing to redraw; render() picks up the stored rating once
    // it does.
    if (m_fields)
        render();
}

void InspectorController::render()
{
    m_panel->setWindowTitle(titleOf(*m_url));
    m_textView->setPlainText(joined(*m_fields, m_rating, m_label));
}
