/*
 * Loads the named catalogue for English from the build's translations folder; the application
 * object must exist, as it owns the translator.
 */
#include "englishcatalogue.h"

#include <translationloader.h>

#include <QCoreApplication>
#include <QTranslator>

namespace VzmTest {

bool installEnglishCatalogue(const QString &name)
{
    return VessanZULManagerPlugin::Internal::installTranslation(
        new QTranslator(QCoreApplication::instance()), name, {QLocale(QLocale::English)},
        {QStringLiteral(VZM_TRANSLATIONS_DIR)});
}

} // namespace VzmTest
