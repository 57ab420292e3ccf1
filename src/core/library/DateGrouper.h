#pragma once

#include "ImageItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// Splits a sorted list into grid sections: one per run of items on the same
// calendar day, titled "今天", "昨天" or the date; one untitled section otherwise.
namespace DateGrouper {

struct Group {
    QString title;
    qsizetype startingIndex = 0;
    qsizetype count = 0;

    friend bool operator==(const Group&, const Group&) = default;
};

// `calendar` is the time zone whose midnights divide the days (the user's local one).
QList<Group> group(const QList<ImageItem>& items, bool byDay, const QTimeZone& calendar, const QDateTime& now);

QString title(Timestamp date, const QTimeZone& calendar, const QDateTime& now);

// The medium date style of the default locale, without a weekday.
QString formattedDay(QDate day);

} // namespace DateGrouper
