/*
 * Reads the running build's version text and puts two version texts in order. `compare` splits
 * each text on dots, skipping empty pieces, and turns every piece into its leading number. It then
 * compares the two lists position by position, with absent positions counting as 0.
 */
#include "AppVersion.h"

#include "AppBundle.h"

#include <QList>

#include <unicode/uchar.h>

namespace AppVersion {

namespace {

bool isNumeric(char32_t c)
{
    // ICU's numeric type covers digits of every script and other numerics such as fractions;
    // U_NT_NONE marks everything else.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// One piece's leading run of numeric characters (any script, fractions too)
// as a base-10 value; a run that is empty, holds anything but ASCII digits or
// overflows 64 bits counts as 0.
qint64 leadingNumber(QStringView piece)
{
    qint64 value = 0;
    bool asciiOnly = true;
    bool any = false;
    bool overflow = false;
    for (const char32_t c : piece.toUcs4()) {
        if (!isNumeric(c))
            break;
        any = true;
        // A non-ASCII numeric still extends the run but forces the result to 0: "1²" gives 0,
        // while "12rc" gives 12.
        if (c < U'0' || c > U'9') {
            asciiOnly = false;
            continue;
        }
        if (!overflow && (__builtin_mul_overflow(value, qint64(10), &value)
                          || __builtin_add_overflow(value, qint64(c - U'0'), &value)))
            overflow = true;
    }
    return any && asciiOnly && !overflow ? value : 0;
}

QList<qint64> numericParts(const QString& text)
{
    QList<qint64> parts;
    for (const QStringView piece : QStringView(text).split(u'.', Qt::SkipEmptyParts))
        parts.append(leadingNumber(piece));
    return parts;
}

} // namespace

QString current()
{
    const auto bundle = AppBundle::running();
    const auto version = bundle ? AppBundle::shortVersion(*bundle) : std::nullopt;
    return version.value_or(QStringLiteral("0"));
}

Order compare(const QString& a, const QString& b)
{
    const QList<qint64> left = numericParts(a);
    const QList<qint64> right = numericParts(b);
    // Example: "1.2" against "1.10" gives [1, 2] and [1, 10], ascending at the second part; "2.0"
    // against "2" is the same.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x < y)
            return Order::ascending;
        if (x > y)
            return Order::descending;
    }
    return Order::same;
}

} // namespace AppVersion
