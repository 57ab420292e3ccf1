#include "RatingsFile.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

std::optional<QHash<QString, int>> decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, int> ratings;
    const QJsonObject object = document.object();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        // toInteger() answers its fallback unless the number is whole and fits
        // 64 bits; two different fallbacks tell the cases apart.
        const qint64 value = member.value().toInteger(0);
        if (!member.value().isDouble() || value != member.value().toInteger(1))
            return std::nullopt;
        if (value >= 1 && value <= 5)
            ratings.insert(member.key(), static_cast<int>(value));
    }
    return ratings;
}

} // namespace

RatingsFile::RatingsFile(const QString& path)
    : m_path(path)
{
}

QHash<QString, int> RatingsFile::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_unreadable = file.exists();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const std::optional<QHash<QString, int>> ratings =
        file.error() == QFileDevice::NoError ? decode(bytes) : std::nullopt;
    m_unreadable = !ratings;
    return ratings.value_or(QHash<QString, int>());
}

void RatingsFile::save(const QHash<QString, int>& ratings)
{
    // Usually exists already; a failure shows in the write below.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (m_unreadable && !moveAsideUnreadable())
        return;
    // QJsonObject keeps its members sorted: adding them in order appends
    // instead of shifting all members after each one, which is quadratic.
    QList<QString> keys = ratings.keys();
    std::sort(keys.begin(), keys.end());
    QJsonObject object;
    for (const QString& key : keys)
        object.insert(key, ratings.value(key));
    AtomicFile::write(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool RatingsFile::moveAsideUnreadable()
{
    // Milliseconds, so two corrupt files in one second do not collide;
    // rename() never replaces an existing file.
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::exists(m_path) && !QFile::rename(m_path, aside))
        return false;
    m_unreadable = false;
    return true;
}
