#pragma once

#include "utils_global.h"

#include <QHashFunctions>
#include <QString>

namespace Utils {

// A path in the local file system, kept with '/' separators and cleaned.
class UTILS_EXPORT FilePath
{
public:
    FilePath() = default;

    static FilePath fromString(const QString &path);

    QString toString() const { return m_path; }
    // The form to hand to file-system APIs (native separators).
    QString toFSPathString() const;

    bool isEmpty() const { return m_path.isEmpty(); }
    bool isAbsolutePath() const;
    bool exists() const;
    bool isDir() const;
    bool isFile() const;

    QString fileName() const;
    FilePath parentDir() const;
    FilePath absoluteFilePath() const;
    FilePath pathAppended(const QString &relativePath) const;
    FilePath operator/(const QString &relativePath) const { return pathAppended(relativePath); }

    friend bool operator==(const FilePath &a, const FilePath &b) { return a.m_path == b.m_path; }
    friend bool operator!=(const FilePath &a, const FilePath &b) { return a.m_path != b.m_path; }
    friend size_t qHash(const FilePath &path, size_t seed = 0) { return qHash(path.m_path, seed); }

private:
    QString m_path;
};

} // namespace Utils
