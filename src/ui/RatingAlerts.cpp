/*
 * Shows the two kinds of rating-write failure as Alert sheets on the given window. The ratings
 * file and a linked sidecar are named by display name; an unwritable folder is given by its full
 * path.
 */
#include "RatingAlerts.h"

#include "Alert.h"

#include "platform/FilePath.h"

namespace RatingAlerts {

void showNotSaved(QWidget* window, const QString& path)
{
    Alert::show(window, QMessageBox::Warning, QStringLiteral("无法保存评分"),
                QStringLiteral("评分文件“") + FilePath::displayName(path)
                    + QStringLiteral("”无法写入，可能是磁盘已满或没有写入权限。评分暂时保留在内存中，"
                                     "之后每次评分都会再次尝试保存；在此之前退出 Lumetta 会丢失这些评分。"));
}

void showSidecarProblem(QWidget* window, const SidecarWriter::Problem& problem)
{
    // Any kind other than unwritableFolder is shown as the symbolic-link case. It is Information
    // rather than a Warning, because the rating itself is kept.
    if (problem.kind == SidecarWriter::Problem::Kind::unwritableFolder)
        Alert::show(window, QMessageBox::Warning, QStringLiteral("无法写入 XMP 附属文件"),
                    QStringLiteral("文件夹“") + problem.path
                        + QStringLiteral("”无法写入评分的 XMP 附属文件，可能是磁盘已满或没有写入权限。评分已保存在 "
                                         "Lumetta 中，附属文件会在稍后、下次载入文件夹或下次启动时再次尝试写入。"));
    else
        Alert::show(window, QMessageBox::Information, QStringLiteral("未写入 XMP 附属文件"),
                    QStringLiteral("“") + FilePath::displayName(problem.path)
                        + QStringLiteral("”是一个符号链接，Lumetta 不会通过链接写入评分。评分已保存在 Lumetta "
                                         "中，这个附属文件保持不变。"));
}

} // namespace RatingAlerts
