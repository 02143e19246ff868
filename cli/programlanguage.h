#pragma once

#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QProcessEnvironment;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// The language of the program's texts, chosen as a Debian command-line program chooses it,
// and the catalogues that hold them.
namespace ProgramLanguage {

// The languages asked for, the most wanted first ("de_DE", "de"); none for English. The
// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty; none, "C"
// and "POSIX" are English. With a locale set, LANGUAGE may put languages before it, as
// gettext takes it. An English one ends the list: the texts are English as written.
QStringList fromEnvironment(const QProcessEnvironment &environment);

QString catalogueFolder();

// Installs Qt's own catalogue and those of the SDK, the ZUL engine and the program from
// `folder`, each in the first of `languages` it exists in, else in English.
void install(const QStringList &languages, const QString &folder);

} // namespace ProgramLanguage

} // namespace Internal
} // namespace VessanZULManagerPlugin
