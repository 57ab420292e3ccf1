/*
 * Builds a medium date format from the locale's long one by cutting the weekday and, outside
 * Chinese, Japanese and Korean, shortening full month names.
 */
#include "DateFormats.h"

#include <QRegularExpression>

namespace DateFormats {

QString mediumDate(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Matches ddd or dddd with any surrounding ASCII or fullwidth commas and whitespace; d and dd,
    // the day number, do not match.
    static const QRegularExpression weekday(QStringLiteral("[,，\\s]*d{3,4}[,，\\s]*"));
    const QRegularExpressionMatch match = weekday.match(format);
    if (match.hasMatch()) {
        // At either end the weekday goes with its separator; inside, one separator stays.
        const bool atEdge = match.capturedStart() == 0 || match.capturedEnd() == format.size();
        // Only an ASCII comma brings back ", ".
        const QString separator = match.captured().contains(QLatin1Char(',')) ? QStringLiteral(", ") : QStringLiteral(" ");
        format.replace(match.capturedStart(), match.capturedLength(), atEdge ? QString() : separator);
    }
    const QLocale::Language language = locale.language();
    if (language != QLocale::Chinese && language != QLocale::Japanese && language != QLocale::Korean)
        format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace DateFormats
