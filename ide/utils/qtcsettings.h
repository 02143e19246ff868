#pragma once

#include "utils_global.h"

#include "key.h"

#include <QList>
#include <QSettings>
#include <QVariant>

namespace Utils {

// The IDE's settings: a QSettings addressed with Keys. value() of a key that is not set
// is an invalid QVariant, as QSettings has it.
class UTILS_EXPORT QtcSettings : public QSettings
{
public:
    using QSettings::QSettings;

    QVariant value(const Key &key) const;
    QVariant value(const Key &key, const QVariant &defaultValue) const;
    void setValue(const Key &key, const QVariant &value);
    bool contains(const Key &key) const;
    void remove(const Key &key);

    void beginGroup(const Key &prefix);
    QList<Key> childKeys() const;
    QList<Key> allKeys() const;
};

} // namespace Utils
