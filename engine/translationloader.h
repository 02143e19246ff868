#pragma once

#include <QLocale>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QTranslator;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// Loads the catalogue `name` ("VessanZULManager" for VessanZULManager_de.qm) into `translator`
// in the first of `languages` it is found in, looking in each of `folders` in turn, and
// installs it. Where none has it, and for English, the English catalogue is loaded: the texts'
// plural forms are in it. Returns whether one of `languages` was found; an English one counts
// as found when its catalogue is.
bool installTranslation(QTranslator *translator, const QString &name,
                        const QList<QLocale> &languages, const QStringList &folders);

} // namespace Internal
} // namespace VessanZULManagerPlugin
