/*
 * Converts ids between bytes and QString, reading and writing the bytes as UTF-8.
 */
#include "id.h"

namespace Utils {

Id::Id(const char *name)
    : m_name(name)
{}

Id Id::fromName(const QByteArray &name)
{
    Id id;
    id.m_name = name;
    return id;
}

Id Id::fromString(const QString &name)
{
    return fromName(name.toUtf8());
}

QString Id::toString() const
{
    return QString::fromUtf8(m_name);
}

} // namespace Utils
