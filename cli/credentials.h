#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// The repository user name and password of a run. The texts are overwritten when they go,
// where this object alone holds them.
class Credentials final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::Credentials)

public:
    Credentials() = default;
    ~Credentials() { wipe(); }

    Credentials(const Credentials &) = delete;
    Credentials &operator=(const Credentials &) = delete;

    QString login;
    QString password;

    void wipe();

    // As the credentials dialog takes a value: no white space at either end, no line break.
    static QString cleaned(const QString &text);

    // The first line of the file descriptor's input (standard input), as UTF-8, cleaned. Reads
    // no further than that line.
    static bool readFirstLine(int fd, QString *text, QString *error);
    // The password on the first line of the file, cleaned; anything but blank lines after it
    // is refused. A regular file that others can read gives *warning.
    static bool readPasswordFile(const QString &fileName, QString *password, QString *warning,
                                 QString *error);
    // The bytes (a line as typed, in UTF-8) as a cleaned text; the bytes are overwritten.
    static bool fromBytes(QByteArray *bytes, QString *text, QString *error);

    // Overwrites the characters where *text alone holds them (a text shared with another
    // holder is that holder's to wipe); wipe() then empties it too.
    static void overwrite(QString *text);
    static void wipe(QString *text);
    static void wipe(QByteArray *bytes);

    // The longest first line taken from a file or standard input.
    static constexpr qsizetype MaxLineBytes = 64 * 1024;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
