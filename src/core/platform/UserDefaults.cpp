#include "UserDefaults.h"

UserDefaults::UserDefaults() : m_settings(QStringLiteral("Lumetta"), QStringLiteral("Lumetta")) {}

// The settings file stores plain text; typed values written by this process come
// back typed until the next start, text from the file must parse in full.
std::optional<int> UserDefaults::integer(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toInt();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int result = value.toString().toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QString> UserDefaults::text(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QStringList UserDefaults::texts(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString) // a one-element list reads back as text
        return {value.toString()};
    return {};
}

QByteArray UserDefaults::bytes(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void UserDefaults::set(const QString& key, const QVariant& value) { m_settings.setValue(key, value); }

void UserDefaults::set(const QString& key, const std::optional<QString>& value)
{
    if (value)
        m_settings.setValue(key, *value);
    else
        m_settings.remove(key);
}

void UserDefaults::remove(const QString& key) { m_settings.remove(key); }
