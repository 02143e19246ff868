#pragma once

#include "utils_global.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

namespace Utils {

// A settings key such as "General/OverrideLanguage": groups separated by '/'.
class UTILS_EXPORT Key
{
public:
    Key() = default;
    Key(const char *key); // implicit: keys are written as string constants
    explicit Key(const QByteArray &key);

    QByteArray toByteArray() const { return m_key; }
    bool isEmpty() const { return m_key.isEmpty(); }

    friend bool operator==(const Key &a, const Key &b) { return a.m_key == b.m_key; }
    friend bool operator!=(const Key &a, const Key &b) { return a.m_key != b.m_key; }
    friend bool operator<(const Key &a, const Key &b) { return a.m_key < b.m_key; }
    friend size_t qHash(const Key &key, size_t seed = 0) { return qHash(key.m_key, seed); }

private:
    QByteArray m_key;
};

UTILS_EXPORT Key keyFromString(const QString &key);
UTILS_EXPORT QString stringFromKey(const Key &key);

} // namespace Utils
