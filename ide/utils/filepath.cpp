/*
 * Wraps a path string that fromString() cleans and gives '/' separators; the other methods build
 * new paths through it, so comparing paths compares cleaned text. An empty path fails every
 * file-system query.
 */
#include "filepath.h"

#include <QDir>
#include <QFileInfo>

namespace Utils {

FilePath FilePath::fromString(const QString &path)
{
    FilePath result;
    if (!path.isEmpty())
        result.m_path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    return result;
}

QString FilePath::toFSPathString() const
{
    return QDir::toNativeSeparators(m_path);
}

bool FilePath::isAbsolutePath() const
{
    return !m_path.isEmpty() && QDir::isAbsolutePath(m_path);
}

bool FilePath::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

bool FilePath::isDir() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isDir();
}

bool FilePath::isFile() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
}

QString FilePath::fileName() const
{
    return QFileInfo(m_path).fileName();
}

FilePath FilePath::parentDir() const
{
    if (m_path.isEmpty() || m_path == "/")
        return {};
    const int slash = m_path.lastIndexOf('/');
    // "a" has the parent ".", "/usr" has "/" and "a/b" has "a"; the root, handled above, has none.
    if (slash < 0)
        return fromString(".");
    return fromString(slash == 0 ? QString("/") : m_path.left(slash));
}

FilePath FilePath::absoluteFilePath() const
{
    if (m_path.isEmpty())
        return {};
    return fromString(QFileInfo(m_path).absoluteFilePath());
}

FilePath FilePath::pathAppended(const QString &relativePath) const
{
    if (relativePath.isEmpty())
        return *this;
    // Joining with '/' here would turn a relative "a" into the absolute "/a".
    if (m_path.isEmpty())
        return fromString(relativePath);
    // Cleaning resolves "..": "/a/b" with "../c" becomes "/a/c".
    return fromString(m_path + '/' + relativePath);
}

} // namespace Utils
