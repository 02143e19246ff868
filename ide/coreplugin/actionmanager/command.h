#pragma once

#include "../core_global.h"
#include "../icontext.h"

#include <utils/id.h>

#include <QAction>
#include <QObject>
#include <QPointer>

namespace Core {

class ActionManager;

// A registered action: what the action manager hands out and menus hold.
// The action stays its owner's; when it is destroyed, action() becomes null.
class CORE_EXPORT Command : public QObject
{
    Q_OBJECT

public:
    Utils::Id id() const { return m_id; }
    QAction *action() const { return m_action; }
    Context context() const { return m_context; }
    bool isScriptable() const { return m_scriptable; }

private:
    friend class ActionManager;

    Command(Utils::Id id, QObject *parent);

    Utils::Id m_id;
    QPointer<QAction> m_action;
    Context m_context;
    bool m_scriptable = false;
};

} // namespace Core
