/*
 * Builds the app's Chinese messages by joining fixed phrases with numbers, names and byte sizes.
 * Each function reads only its arguments and the ColourLabels, FilePath, ByteCountFormatter and
 * SystemErrors helpers, and returns a new string, so they can be called in any order. Marks and
 * Culling build screen-reader descriptions out of smaller pieces. Footer and the dialog helpers
 * assemble whole sentences, and putBackFailedInfo caps a per-file report at ten lines.
 */
#include "Strings.h"

#include "platform/ByteCountFormatter.h"
#include "platform/FilePath.h"
#include "platform/SystemErrors.h"

#include <algorithm>

namespace Strings {

// Every negative rating reads as rejected and zero as unrated. Values above 5 are clamped, so 7
// gives the same text as 5, while 3 stays 3.
QString Marks::rating(int rating)
{
    if (rating < 0)
        return QStringLiteral("已拒绝");
    if (rating == 0)
        return QStringLiteral("未评分");
    return QString::number(std::min(rating, 5)) + QStringLiteral(" 星");
}

QString Marks::label(ColourLabel label)
{
    const QString name = ColourLabels::displayName(label);
    // An empty display name means no label; it is returned empty so that description can leave out
    // the separator as well.
    return name.isEmpty() ? name : QStringLiteral("标签：") + name;
}

QString Marks::description(int rating, ColourLabel label)
{
    const QString labelText = Marks::label(label);
    // The rating always comes first. The label follows after a full-width comma only when there is
    // one, so rating -1 with no label yields just the rejected text.
    return labelText.isEmpty() ? Marks::rating(rating) : Marks::rating(rating) + QStringLiteral("，") + labelText;
}

QStringList Culling::plates(const CullingMarks& marks)
{
    // The plates follow the order of the checks, so a cell with both clipping flags gets both
    // plates, high before low.
    QStringList plates;
    if (marks.best)
        plates.append(QStringLiteral("最佳"));
    if (marks.blurry)
        plates.append(QStringLiteral("模糊"));
    if (marks.clippedHigh)
        plates.append(QStringLiteral("过曝"));
    if (marks.clippedLow)
        plates.append(QStringLiteral("欠曝"));
    return plates;
}

QString Culling::stackCount(int count) { return QStringLiteral("×%1").arg(count); }

QString Culling::description(const CullingMarks& marks, bool showsPlates)
{
    QString text;
    // A stack count of zero or less adds nothing. Each piece carries its own leading full-width
    // comma, so the result can be appended directly after Marks::description. It is empty when
    // nothing applies.
    if (marks.stackCount > 0)
        text += QStringLiteral("，连拍 %1 张").arg(marks.stackCount);
    if (showsPlates) {
        for (const QString& plate : plates(marks))
            text += QStringLiteral("，") + plate;
    }
    return text;
}

QString Footer::filtered(qsizetype total, const QString& ext, qsizetype shown)
{
    return QStringLiteral("共 ") + QString::number(total) + QStringLiteral(" 张 · 筛选 .") + ext + QStringLiteral(" 后 ")
        + QString::number(shown) + QStringLiteral(" 张");
}

QString Footer::ratingFilter(const RatingFilter& filter)
{
    // Parts follow a fixed order: the star minimum, then each single-state filter, then all
    // checked labels as one slash-joined part. The parts are joined with the enumeration comma,
    // and a filter with nothing active gives an empty string.
    QStringList parts;
    if (filter.minimumStars() > 0)
        parts.append(QStringLiteral("≥ ") + QString::number(filter.minimumStars()) + QStringLiteral("★"));
    if (filter.unratedOnly())
        parts.append(QStringLiteral("仅未评分"));
    if (filter.rejectedOnly())
        parts.append(QStringLiteral("仅已拒绝"));
    if (filter.hidesRejected())
        parts.append(QStringLiteral("隐藏已拒绝"));
    if (filter.blurryOnly())
        parts.append(QStringLiteral("仅模糊"));
    if (filter.bestOnly())
        parts.append(QStringLiteral("仅每组最佳"));
    if (filter.burstsOnly())
        parts.append(QStringLiteral("仅连拍"));
    QStringList labels;
    // The coloured labels are taken as the integer values 1 through purple. The none label is
    // tested separately and listed last, so red, green and none checked gives both colour names,
    // then the no-label text.
    for (int value = 1; value <= int(ColourLabel::purple); ++value) {
        if (filter.isLabelChecked(ColourLabel(value)))
            labels.append(ColourLabels::displayName(ColourLabel(value)));
    }
    if (filter.isLabelChecked(ColourLabel::none))
        labels.append(QStringLiteral("无标签"));
    if (!labels.isEmpty())
        parts.append(labels.join(QLatin1Char('/')));
    return parts.join(QStringLiteral("、"));
}

QString Thumbnails::cleanupInfo(qsizetype deleted, qint64 freedBytes, qsizetype remaining, qint64 remainingBytes)
{
    return QStringLiteral("删除 ") + QString::number(deleted) + QStringLiteral(" 个文件，释放 ")
        + ByteCountFormatter::fileSize(freedBytes) + QStringLiteral("；剩余 ") + QString::number(remaining)
        + QStringLiteral(" 个文件（") + ByteCountFormatter::fileSize(remainingBytes) + QStringLiteral("）。");
}

QString Trash::failedInfo(qsizetype failed, qsizetype total)
{
    return QString::number(failed) + QStringLiteral(" / ") + QString::number(total) + QStringLiteral(" 个文件无法移到废纸篓。");
}

QString Trash::putBackFailedTitle(qsizetype count)
{
    return QStringLiteral("无法放回 ") + QString::number(count) + QStringLiteral(" 个文件");
}

QString Trash::putBackFailedInfo(const QList<::Trash::NotPutBack>& files)
{
    // Enough lines to see what went wrong; an alert is no place for hundreds.
    constexpr qsizetype maxLines = 10;
    QStringList lines;
    // first() takes at most maxLines files, so shorter lists stay in bounds. With 25 failures, 10
    // lines are listed and a final line reports the other 15.
    for (const ::Trash::NotPutBack& file : files.first(std::min(files.size(), maxLines))) {
        QString reason;
        // Statuses with a known cause get a fixed phrase. The restored and failed statuses use the
        // system error description from result.error.
        switch (file.result.status) {
        case ::Trash::PutBackResult::notInTrash: reason = QStringLiteral("已不在废纸篓中"); break;
        case ::Trash::PutBackResult::nameTaken: reason = QStringLiteral("原位置已有同名文件"); break;
        case ::Trash::PutBackResult::folderGone: reason = QStringLiteral("原来所在的文件夹已不存在"); break;
        case ::Trash::PutBackResult::restored:
        case ::Trash::PutBackResult::failed: reason = SystemErrors::description(file.result.error); break;
        }
        // Only the file name from the original path is shown, in display form.
        lines.append(FilePath::displayName(FilePath::fileNameOf(file.file.originalPath)) + QStringLiteral("：") + reason);
    }
    if (files.size() > maxLines)
        lines.append(QStringLiteral("另有 ") + QString::number(files.size() - maxLines) + QStringLiteral(" 个文件未能放回。"));
    return lines.join(QLatin1Char('\n'));
}

QString Reveal::failedTitle() { return QStringLiteral("无法在文件管理器中显示"); }

QString Reveal::failedInfo(const QString& path)
{
    return QStringLiteral("没有文件管理器响应，也没有可以打开文件夹的程序。它位于：\n") + FilePath::displayName(path);
}

QString Export::confirmTitle(qsizetype count, bool selectionOnly)
{
    return (selectionOnly ? QStringLiteral("导出选中的 ") : QStringLiteral("导出全部 ")) + QString::number(count)
        + QStringLiteral(" 张图片");
}

QString Export::doneInfo(qsizetype count, const QString& destination)
{
    return QStringLiteral("已复制 ") + QString::number(count) + QStringLiteral(" 个文件到\n") + destination;
}

} // namespace Strings
