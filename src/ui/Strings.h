#pragma once

#include "library/CullingMarks.h"
#include "library/RatingFilter.h"

#include "fileops/Trash.h"
#include "ratings/ColourLabel.h"

#include <QList>
#include <QString>
#include <QStringList>

// Messages that join fixed texts with numbers and names. Numbers are plain
// decimal integers without grouping.
namespace Strings {

namespace Marks {
// "3 星", "未评分", or "已拒绝" for a rejected image (-1).
QString rating(int rating);
// "标签：红色"; empty for none.
QString label(ColourLabel label);
// Both, as a screen reader says them: "已拒绝，标签：红色".
QString description(int rating, ColourLabel label);
}

namespace Culling {
// The plates a cell shows, from the lowest up: "最佳", "模糊", "过曝", "欠曝".
QStringList plates(const CullingMarks& marks);
// A closed stack's count on its cell: "×7".
QString stackCount(int count);
// What a screen reader adds for a cell: "，连拍 7 张，最佳，模糊"; the plates
// only while they are shown, the stack always; empty for none.
QString description(const CullingMarks& marks, bool showsPlates);
}

namespace Footer {
QString filtered(qsizetype total, const QString& ext, qsizetype shown);
// What an active rating and label filter lets through: "≥ 3★、隐藏已拒绝、红色/绿色".
QString ratingFilter(const RatingFilter& filter);
}

namespace Thumbnails {
// The report after the cache was cleaned on request.
QString cleanupInfo(qsizetype deleted, qint64 freedBytes, qsizetype remaining, qint64 remainingBytes);
}

namespace Trash {
QString failedInfo(qsizetype failed, qsizetype total);
// The report when a put-back left files in the Trash: a line for each of
// the first few, its name and why.
QString putBackFailedTitle(qsizetype count);
QString putBackFailedInfo(const QList<::Trash::NotPutBack>& files);
}

namespace Reveal {
// No file manager answered and nothing opens folders: where the file is, to find it by hand.
QString failedTitle();
QString failedInfo(const QString& path);
}

namespace Export {
QString confirmTitle(qsizetype count, bool selectionOnly);
QString doneInfo(qsizetype count, const QString& destination);
}

} // namespace Strings
