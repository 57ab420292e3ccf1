/*
 * Builds the Chinese texts that carry counts: the footer's filtered count, the trash failure
 * summary, and the export confirmation title and completion message.
 */
#include "Strings.h"

namespace Strings {

QString Footer::filtered(qsizetype total, const QString& ext, qsizetype shown)
{
    // For example, 120 images filtered to .jpg with 40 shown reads 共 120 张 · 筛选 .jpg 后 40 张.
    return QStringLiteral("共 ") + QString::number(total) + QStringLiteral(" 张 · 筛选 .") + ext + QStringLiteral(" 后 ")
        + QString::number(shown) + QStringLiteral(" 张");
}

QString Trash::failedInfo(qsizetype failed, qsizetype total)
{
    return QString::number(failed) + QStringLiteral(" / ") + QString::number(total) + QStringLiteral(" 个文件无法移到废纸篓。");
}

QString Export::confirmTitle(qsizetype count, bool selectionOnly)
{
    // `selectionOnly` picks the wording for the selection or for all images; the count follows in
    // both.
    return (selectionOnly ? QStringLiteral("导出选中的 ") : QStringLiteral("导出全部 ")) + QString::number(count)
        + QStringLiteral(" 张图片");
}

QString Export::doneInfo(qsizetype count, const QString& destination)
{
    return QStringLiteral("已复制 ") + QString::number(count) + QStringLiteral(" 个文件到\n") + destination;
}

} // namespace Strings
