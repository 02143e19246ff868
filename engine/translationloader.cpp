#include "translationloader.h"

#include <QCoreApplication>
#include <QTranslator>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
bool load(QTranslator *translator, const QString &name, const QLocale &language,
          const QStringList &folders)
{
    for (const QString &folder : folders) {
        // A null suffix, for Qt to add ".qm"; an empty one would mean none.
        if (translator->load(language, name, QStringLiteral("_"), folder, QString()))
            return true;
    }
    return false;
}
} // namespace

bool installTranslation(QTranslator *translator, const QString &name,
                        const QList<QLocale> &languages, const QStringList &folders)
{
    for (const QLocale &language : languages) {
        if (load(translator, name, language, folders)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    if (!load(translator, name, QLocale(QLocale::English), folders))
        return false;
    QCoreApplication::installTranslator(translator);
    for (const QLocale &language : languages) {
        if (language.language() == QLocale::English)
            return true;
    }
    return false;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
