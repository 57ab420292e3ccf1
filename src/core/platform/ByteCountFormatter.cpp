/*
 * Formats a signed byte count in decimal units: below 1000 as bytes, otherwise divided by 1000 per
 * step through the unit table, each unit with its own decimals and with trailing zeros trimmed.
 */
#include "platform/ByteCountFormatter.h"

#include <QLocale>

#include <cmath>

namespace {

struct Unit {
    const char* name;
    int decimals;
};

// EB is the last unit and is returned whatever its size; a qint64 reaches only about 9.2 EB.
constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};

QString decimalText(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    // Only fractional output is trimmed, so "10" or "100" KB keep their zeros, while 1.50 becomes
    // "1.5" and 2.00 becomes "2".
    if (decimals > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text;
}

} // namespace

namespace ByteCountFormatter {

QString fileSize(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (std::llabs(bytes) < 1000)
        return QString::number(bytes) + (std::llabs(bytes) == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    double value = double(bytes) / 1000.0;
    for (qsizetype i = 0; i < qsizetype(std::size(units)); ++i) {
        const Unit& unit = units[i];
        const double factor = std::pow(10.0, unit.decimals);
        // Rounding can carry into the next unit: 999,999 bytes are "1 MB", not "1000 KB".
        const double rounded = std::round(value * factor) / factor;
        if (std::fabs(rounded) < 1000.0 || i + 1 == qsizetype(std::size(units)))
            return decimalText(rounded, unit.decimals) + QLatin1Char(' ') + QLatin1String(unit.name);
        value /= 1000.0;
    }
    Q_UNREACHABLE();
}

} // namespace ByteCountFormatter
