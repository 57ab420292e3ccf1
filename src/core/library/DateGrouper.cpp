#include "DateGrouper.h"

#include "platform/DateFormats.h"

#include <QLocale>

namespace DateGrouper {
namespace {

QDate dayOf(Timestamp date, const QTimeZone& calendar)
{
    return Timestamps::toDateTime(date).toTimeZone(calendar).date();
}

} // namespace

QString formattedDay(QDate day)
{
    // The shared day formatter, built once in the locale of first use.
    static const QString format = DateFormats::mediumDate(QLocale());
    return QLocale().toString(day, format);
}

QString title(Timestamp date, const QTimeZone& calendar, const QDateTime& now)
{
    const QDate day = dayOf(date, calendar);
    const QDate today = now.toTimeZone(calendar).date();
    if (day == today)
        return QStringLiteral("今天");
    if (day == today.addDays(-1))
        return QStringLiteral("昨天");
    return formattedDay(day);
}

QList<Group> group(const QList<ImageItem>& items, bool byDay, const QTimeZone& calendar, const QDateTime& now)
{
    if (items.isEmpty())
        return {};
    if (!byDay)
        return {Group{QString(), 0, items.size()}};

    QList<Group> groups;
    // Sorted items mostly share the open section's day: compare against that
    // day's bounds and convert to calendar days only when an item leaves them.
    QDate openDay;
    Timestamp dayStart {};
    Timestamp dayEnd {};
    auto open = [&](qsizetype index) {
        const Timestamp date = items[index].effectiveDate();
        openDay = dayOf(date, calendar);
        dayStart = Timestamps::fromDateTime(openDay.startOfDay(calendar));
        dayEnd = Timestamps::fromDateTime(openDay.addDays(1).startOfDay(calendar));
        groups.append(Group{title(date, calendar, now), index, 0});
    };
    open(0);
    for (qsizetype i = 1; i < items.size(); ++i) {
        const Timestamp date = items[i].effectiveDate();
        if (date >= dayStart && date < dayEnd)
            continue;
        // The bounds of the first and last representable days saturate, and
        // with them the dates in those days: there the day itself decides.
        if (dayOf(date, calendar) == openDay)
            continue;
        groups.last().count = i - groups.last().startingIndex;
        open(i);
    }
    groups.last().count = items.size() - groups.last().startingIndex;
    return groups;
}

} // namespace DateGrouper
