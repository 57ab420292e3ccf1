/*
 * Installs Chinese for Qt's own texts from the qtbase translation catalogue in Qt's translations
 * folder. It makes Chinese the default locale for dates and numbers only when the locale variables
 * name no language.
 */
#include "Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Localization {

bool environmentNamesNoLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        // Strips the codeset and the modifier, so "C.UTF-8" and "C@euro" both become "C" and
        // "zh_CN.UTF-8" becomes "zh_CN".
        const QString name = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        // The first non-empty variable decides; the ones after it are not read.
        return name == QLatin1String("C") || name == QLatin1String("POSIX");
    }
    // All three unset or empty counts as naming no language.
    return true;
}

void install(QCoreApplication& application)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (environmentNamesNoLanguage())
        QLocale::setDefault(chinese);
    // Parented to the application so an installed translator lives as long as it; one that fails
    // to load is deleted instead.
    auto* translator = new QTranslator(&application);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace Localization
