/*
 * Picks the languages of the program's texts from the environment, finds the folder with the
 * catalogues and loads a translator for each catalogue. The list from fromEnvironment() and the
 * folder from catalogueFolder() are what install() takes. The application object must exist before
 * the last two are called, as the program's folder is found through it and it owns the
 * translators.
 */
#include "programlanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QTranslator>

#include <translationloader.h>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {
namespace ProgramLanguage {

namespace {
// Without codeset and modifier: "de_DE.UTF-8@euro" is "de_DE".
QString languageOf(const QString &locale)
{
    return locale.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
}

bool isEnglish(const QString &language)
{
    return language == QLatin1String("C") || language == QLatin1String("POSIX")
           || language == QLatin1String("en") || language.startsWith(QLatin1String("en_"));
}
} // namespace

QStringList fromEnvironment(const QProcessEnvironment &environment)
{
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to nothing counts as not set, so the next one is asked.
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    const QString language = languageOf(locale);
    // isEnglish() would be too wide here: with LANG=en_US.UTF-8 and LANGUAGE=de the result is
    // "de", while under "C" LANGUAGE is ignored.
    if (language.isEmpty() || language == QLatin1String("C")
        || language == QLatin1String("POSIX")) {
        return {};
    }
    QStringList asked = environment.value(QStringLiteral("LANGUAGE"))
                            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    asked.append(locale);
    QStringList languages;
    for (const QString &entry : std::as_const(asked)) {
        const QString name = languageOf(entry);
        if (name.isEmpty())
            continue;
        // With LANG=de_DE.UTF-8 and LANGUAGE=fr:en:it only "fr" is left; "it" and the locale
        // itself come after English and are not reached.
        if (isEnglish(name))
            break;
        if (!languages.contains(name))
            languages.append(name);
    }
    return languages;
}

QString catalogueFolder()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString installed = programDir.filePath(QStringLiteral(VZM_INSTALLED_CATALOGUES));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    // Returned without a look whether it exists.
    return QDir::cleanPath(programDir.filePath(QStringLiteral(VZM_BUILD_CATALOGUES)));
}

void install(const QStringList &languages, const QString &folder)
{
    QList<QLocale> locales;
    for (const QString &language : languages)
        locales.append(QLocale(language));
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QList<std::pair<QString, QString>> catalogues{
        {QStringLiteral("qtbase"), qtFolder},
        {QStringLiteral("VessanSdk"), folder},
        {QStringLiteral("VessanZULManager"), folder},
        {QStringLiteral("vessan-zul"), folder},
    };
    for (const auto &[catalogue, directory] : catalogues) {
        auto translator = new QTranslator(QCoreApplication::instance());
        // A translator is dropped only if it was neither installed nor filled; the application
        // owns those that stay.
        if (!installTranslation(translator, catalogue, locales, {directory})
            && translator->isEmpty()) {
            delete translator;
        }
    }
}

} // namespace ProgramLanguage
} // namespace Internal
} // namespace VessanZULManagerPlugin
