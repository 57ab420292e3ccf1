#include "UpdateManifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

std::optional<QString> requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Absent and null both give none; `valid` turns false for any other type.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& valid)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        valid = false;
        return std::nullopt;
    }
    return value.toString();
}

// QJsonValue keeps integers beyond 2^53 only as doubles, so the member's digits
// are read from the document's own text where it matters: a double that is
// not integral, or outside 64 bits, is refused.
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& valid)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble()) {
        valid = false;
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is the first double outside the range; below it every double that
    // big is integral already, so exactness only matters for small fractions.
    if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
        valid = false;
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

} // namespace

std::optional<UpdateManifest> UpdateManifest::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto version = requiredText(object, QStringLiteral("version"));
    const auto url = requiredText(object, QStringLiteral("url"));
    const auto sha256 = requiredText(object, QStringLiteral("sha256"));
    if (!version || !url || !sha256)
        return std::nullopt;
    bool valid = true;
    UpdateManifest manifest{*version, *url, *sha256,
                            optionalInteger(object, QStringLiteral("size"), valid),
                            optionalText(object, QStringLiteral("notes"), valid),
                            optionalText(object, QStringLiteral("minSystemVersion"), valid),
                            optionalText(object, QStringLiteral("publishedAt"), valid)};
    if (!valid)
        return std::nullopt;
    return manifest;
}

QByteArray UpdateManifest::encode() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("sha256"), sha256}};
    if (size)
        object.insert(QStringLiteral("size"), *size);
    if (notes)
        object.insert(QStringLiteral("notes"), *notes);
    if (minSystemVersion)
        object.insert(QStringLiteral("minSystemVersion"), *minSystemVersion);
    if (publishedAt)
        object.insert(QStringLiteral("publishedAt"), *publishedAt);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> UpdateManifest::downloadURL() const
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    // QUrl lower-cases the scheme; the text itself must say "https".
    if (!url.startsWith(QStringLiteral("https:")))
        return std::nullopt;
    return parsed;
}
