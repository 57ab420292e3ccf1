/*
 * Converts colour labels to and from their stored numbers and their English and Chinese names, all
 * taken from one five-row table. none has no row, so its names come back empty.
 */
#include "ColourLabel.h"

#include <array>

namespace {

struct Names {
    ColourLabel label;
    QLatin1String english;
    QString chinese; // one character; the display name adds 色
};

const std::array<Names, 5>& names()
{
    // A function-local static, built once on first use; the C++ standard makes that initialisation
    // thread-safe.
    static const std::array<Names, 5> table = {{
        {ColourLabel::red, QLatin1String("Red"), QStringLiteral("红")},
        {ColourLabel::yellow, QLatin1String("Yellow"), QStringLiteral("黄")},
        {ColourLabel::green, QLatin1String("Green"), QStringLiteral("绿")},
        {ColourLabel::blue, QLatin1String("Blue"), QStringLiteral("蓝")},
        {ColourLabel::purple, QLatin1String("Purple"), QStringLiteral("紫")},
    }};
    return table;
}

const Names* find(ColourLabel label)
{
    for (const Names& entry : names()) {
        if (entry.label == label)
            return &entry;
    }
    return nullptr;
}

} // namespace

namespace ColourLabels {

std::optional<ColourLabel> fromStoredValue(int value)
{
    // Checks against the enum's ends: 0 to 5 map to a label, with 0 as none, while -1 or 6 give
    // nothing.
    if (value < int(ColourLabel::none) || value > int(ColourLabel::purple))
        return std::nullopt;
    return ColourLabel(value);
}

QString englishName(ColourLabel label)
{
    const Names* entry = find(label);
    return entry ? QString(entry->english) : QString();
}

QString displayName(ColourLabel label)
{
    const Names* entry = find(label);
    return entry ? entry->chinese + QStringLiteral("色") : QString();
}

std::optional<ColourLabel> fromName(const QString& name)
{
    // Trimming lets " red " match. English comparison ignores case; a Chinese name must match
    // exactly, as the single character or with the suffix. Blank text matches no row.
    const QString trimmed = name.trimmed();
    for (const Names& entry : names()) {
        if (trimmed.compare(entry.english, Qt::CaseInsensitive) == 0 || trimmed == entry.chinese
            || trimmed == entry.chinese + QStringLiteral("色"))
            return entry.label;
    }
    return std::nullopt;
}

} // namespace ColourLabels
