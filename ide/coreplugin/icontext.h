/*
 * Holds an ordered list of distinct ids in one QList; ids enter only through add(), and the
 * iterators are read-only, so the list stays free of duplicates.
 */
#pragma once

#include "core_global.h"

#include <utils/id.h>

#include <QList>

namespace Core {

// The set of context ids in which a command is active; "Global Context" is always active.
class CORE_EXPORT Context
{
public:
    Context() = default;
    explicit Context(Utils::Id c1);
    Context(Utils::Id c1, Utils::Id c2);
    Context(Utils::Id c1, Utils::Id c2, Utils::Id c3);

    void add(Utils::Id id);
    bool contains(Utils::Id id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    int size() const { return int(m_ids.size()); }
    // Needs 0 <= i < size().
    Utils::Id at(int i) const { return m_ids.at(i); }

    QList<Utils::Id>::const_iterator begin() const { return m_ids.cbegin(); }
    QList<Utils::Id>::const_iterator end() const { return m_ids.cend(); }

    // Order counts: a context of ids 1 and 2 differs from one of 2 and 1.
    friend bool operator==(const Context &a, const Context &b) { return a.m_ids == b.m_ids; }
    friend bool operator!=(const Context &a, const Context &b) { return a.m_ids != b.m_ids; }

private:
    QList<Utils::Id> m_ids;
};

} // namespace Core
