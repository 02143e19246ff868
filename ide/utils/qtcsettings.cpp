/*
 * Forwards calls to QSettings with each Key turned into a string, and turns listed names back into
 * Keys.
 */
#include "qtcsettings.h"

namespace Utils {

static QList<Key> toKeys(const QStringList &strings)
{
    QList<Key> keys;
    keys.reserve(strings.size());
    for (const QString &string : strings)
        keys.append(keyFromString(string));
    return keys;
}

QVariant QtcSettings::value(const Key &key) const
{
    // The qualifier is needed because the methods here hide the base ones of the same name.
    return QSettings::value(stringFromKey(key));
}

QVariant QtcSettings::value(const Key &key, const QVariant &defaultValue) const
{
    return QSettings::value(stringFromKey(key), defaultValue);
}

void QtcSettings::setValue(const Key &key, const QVariant &value)
{
    QSettings::setValue(stringFromKey(key), value);
}

bool QtcSettings::contains(const Key &key) const
{
    return QSettings::contains(stringFromKey(key));
}

void QtcSettings::remove(const Key &key)
{
    QSettings::remove(stringFromKey(key));
}

void QtcSettings::beginGroup(const Key &prefix)
{
    QSettings::beginGroup(stringFromKey(prefix));
}

QList<Key> QtcSettings::childKeys() const
{
    // Names are relative to the open group: inside "General", the key "General/OverrideLanguage"
    // is listed as "OverrideLanguage".
    return toKeys(QSettings::childKeys());
}

QList<Key> QtcSettings::allKeys() const
{
    return toKeys(QSettings::allKeys());
}

} // namespace Utils
