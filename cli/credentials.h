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

    // Whether the credentials dialog's field could hold the value as it is: no line break,
    // no NUL, at most MaxLength characters. Blanks are kept, as the dialog keeps typed ones,
    // so that the IDE and this program register with the same password.
    static bool isAcceptable(const QString &text, QString *error);

    // The first line of the file descriptor's input (standard input), as UTF-8, without its
    // LF or CRLF. Reads no further than that line.
    static bool readFirstLine(int fd, QString *text, QString *error);
    // The password on the first line of the file, without its LF or CRLF; anything but blank
    // lines after it is refused. A regular file that others can read gives *warning.
    static bool readPasswordFile(const QString &fileName, QString *password, QString *warning,
                                 QString *error);
    // The bytes (a line as typed, in UTF-8, its LF gone) as a text, a CR at its end taken off;
    // the bytes are overwritten.
    static bool fromBytes(QByteArray *bytes, QString *text, QString *error);

    // Overwrites the characters where *text alone holds them (a text shared with another
    // holder is that holder's to wipe); wipe() then empties it too.
    static void overwrite(QString *text);
    static void wipe(QString *text);
    static void wipe(QByteArray *bytes);

    static constexpr qsizetype MaxLineBytes = 64 * 1024;
    // The longest value the dialog's fields take (a line edit's own limit).
    static constexpr qsizetype MaxLength = 32767;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
