/*
 * Builds contexts through add(), which skips invalid ids and duplicates and keeps the order of
 * first addition.
 */
#include "icontext.h"

namespace Core {

Context::Context(Utils::Id c1)
{
    add(c1);
}

Context::Context(Utils::Id c1, Utils::Id c2)
{
    add(c1);
    add(c2);
}

Context::Context(Utils::Id c1, Utils::Id c2, Utils::Id c3)
{
    add(c1);
    add(c2);
    add(c3);
}

void Context::add(Utils::Id id)
{
    if (id.isValid() && !m_ids.contains(id))
        m_ids.append(id);
}

} // namespace Core
