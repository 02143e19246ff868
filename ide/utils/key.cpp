/*
 * Converts settings keys between bytes and QString, using UTF-8 in both directions.
 */
#include "key.h"

namespace Utils {

Key::Key(const char *key)
    : m_key(key)
{}

Key::Key(const QByteArray &key)
    : m_key(key)
{}

Key keyFromString(const QString &key)
{
    return Key(key.toUtf8());
}

QString stringFromKey(const Key &key)
{
    return QString::fromUtf8(key.toByteArray());
}

} // namespace Utils
