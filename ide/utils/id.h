#pragma once

#include "utils_global.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace Utils {

// The name of a menu, an action, a context ... Ids are compared by their name; the
// default-constructed one is invalid and stands for "none" (e.g. the default group).
class UTILS_EXPORT Id
{
public:
    Id() = default;
    Id(const char *name); // implicit: ids are mostly written as string constants

    static Id fromName(const QByteArray &name);
    static Id fromString(const QString &name);

    QByteArray name() const { return m_name; }
    QString toString() const;
    bool isValid() const { return !m_name.isEmpty(); }

    friend bool operator==(const Id &a, const Id &b) { return a.m_name == b.m_name; }
    friend bool operator!=(const Id &a, const Id &b) { return a.m_name != b.m_name; }
    friend bool operator<(const Id &a, const Id &b) { return a.m_name < b.m_name; }
    friend size_t qHash(const Id &id, size_t seed = 0) { return qHash(id.m_name, seed); }

private:
    QByteArray m_name;
};

} // namespace Utils

Q_DECLARE_METATYPE(Utils::Id)
