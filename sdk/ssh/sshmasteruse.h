#pragma once

#include "sshmaster.h"

#include <QPointer>

namespace QSsh {
namespace Internal {

// A command's hold on its master, used like a pointer to it: while any command holds a master,
// the master is not closed for being idle. Letting go (nullptr, another master, destruction)
// starts its idle time again once nothing else holds it.
class SshMasterUse
{
public:
    SshMasterUse() = default;
    ~SshMasterUse() { release(); }

    SshMasterUse(const SshMasterUse &) = delete;
    SshMasterUse &operator=(const SshMasterUse &) = delete;

    SshMasterUse &operator=(SshMaster *master)
    {
        if (master == m_master)
            return *this;
        release();
        m_master = master;
        if (master)
            master->addUser();
        return *this;
    }

    operator SshMaster *() const { return m_master; }
    SshMaster *operator->() const { return m_master; }

private:
    void release()
    {
        if (m_master)
            m_master->removeUser();
        m_master = nullptr;
    }

    QPointer<SshMaster> m_master;
};

} // namespace Internal
} // namespace QSsh
