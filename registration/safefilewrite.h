#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace VessanZULManagerPlugin {
namespace Internal {

// A file that a run writes for the user (the saved log, --log, --recap-json), written whole
// or not at all and never through a link: the bytes go to a new file of ours in the target's
// folder, which commit() renames over the target. A target that is a symbolic link or not a
// regular file (a FIFO, a device, a folder) is refused, when opening and again just before
// the rename; a link in its place is replaced, never followed.
class SafeFileWrite final
{
public:
    explicit SafeFileWrite(const QString &path);
    // Without a commit the new file goes again; the target stays as it was.
    ~SafeFileWrite();

    SafeFileWrite(const SafeFileWrite &) = delete;
    SafeFileWrite &operator=(const SafeFileWrite &) = delete;

    bool open(QString *error);
    QFile *device() { return &m_file; }
    bool commit(QString *error);

    // Why PATH may not be written (a link, not a regular file); empty when it may.
    static QString refusal(const QString &path);

private:
    void discard();

    QString m_path;
    QString m_temporary;
    QFile m_file;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
