/*
 * Keeps one table of containers and one of commands, both keyed by id, behind static functions
 * that work on s_instance. A caller creates or looks up a container, registers a QAction to get a
 * Command, and passes that Command to the container. The manager owns containers and commands, but
 * not the registered actions. An instance must exist before the first of these calls.
 */
#include "actionmanager.h"

#include "actioncontainer.h"
#include "command.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Core {

static ActionManager *s_instance = nullptr;

ActionManager::ActionManager(QObject *parent)
    : QObject(parent)
{
    if (s_instance)
        qWarning("Core: a second ActionManager replaces the first");
    s_instance = this;
}

ActionManager::~ActionManager()
{
    // Submenus before the menus holding them does not matter: a deleted QMenu takes its
    // menuAction out of every widget by itself.
    qDeleteAll(m_containers);
    // The containers are also children of this object, but a deleted child leaves its parent's
    // list, so the QObject destructor does not delete them twice. The commands are left to that
    // destructor.
    m_containers.clear();
    if (s_instance == this)
        s_instance = nullptr;
}

ActionManager *ActionManager::instance()
{
    return s_instance;
}

static ActionManager *checkedInstance(const char *what)
{
    if (!s_instance)
        qWarning("Core: %s without an ActionManager", what);
    return s_instance;
}

// Menus and menu bars share one id table: an id already used for a menu bar gives back that
// container, whose menu() is null.
ActionContainer *ActionManager::createMenu(Utils::Id id)
{
    ActionManager *self = checkedInstance("createMenu");
    if (!self)
        return nullptr;
    if (ActionContainer *existing = self->m_containers.value(id))
        return existing;
    auto container = new ActionContainer(id, new QMenu, nullptr, self);
    self->m_containers.insert(id, container);
    return container;
}

ActionContainer *ActionManager::createMenuBar(Utils::Id id)
{
    ActionManager *self = checkedInstance("createMenuBar");
    if (!self)
        return nullptr;
    if (ActionContainer *existing = self->m_containers.value(id))
        return existing;
    auto container = new ActionContainer(id, nullptr, new QMenuBar, self);
    self->m_containers.insert(id, container);
    return container;
}

ActionContainer *ActionManager::actionContainer(Utils::Id id)
{
    ActionManager *self = checkedInstance("actionContainer");
    return self ? self->m_containers.value(id) : nullptr;
}

// Returns the command for the id, creating it when needed. Registering the same action again
// updates its context and scriptable flag.
Command *ActionManager::registerAction(QAction *action, Utils::Id id, const Context &context,
                                       bool scriptable)
{
    ActionManager *self = checkedInstance("registerAction");
    if (!self || !action || !id.isValid())
        return nullptr;
    Command *command = self->m_commands.value(id);
    // The first live action keeps the id, and its command is returned unchanged. If that action
    // has been destroyed, action() is null and the new action moves into the same Command, so
    // pointers to the Command stay valid.
    if (command && command->action() && command->action() != action) {
        qWarning("Core: the command \"%s\" is already registered with another action",
                 id.name().constData());
        return command;
    }
    if (!command) {
        command = new Command(id, self);
        self->m_commands.insert(id, command);
    }
    command->m_action = action;
    command->m_context = context;
    command->m_scriptable = scriptable;
    return command;
}

void ActionManager::unregisterAction(QAction *action, Utils::Id id)
{
    ActionManager *self = checkedInstance("unregisterAction");
    if (!self)
        return;
    Command *command = self->m_commands.value(id);
    // Both id and action must match, so an action that registerAction() turned down as a second
    // one does not remove the command of the first.
    if (!command || command->action() != action)
        return;
    for (ActionContainer *container : std::as_const(self->m_containers)) {
        if (QWidget *widget = container->widget())
            widget->removeAction(action);
    }
    self->m_commands.remove(id);
    // Pointers to this command that callers still hold are invalid from here on; the action itself
    // lives on with its owner.
    delete command;
}

Command *ActionManager::command(Utils::Id id)
{
    ActionManager *self = checkedInstance("command");
    return self ? self->m_commands.value(id) : nullptr;
}

// The order is that of a QHash, so it is unspecified; sort the list before showing it.
QList<Command *> ActionManager::commands()
{
    ActionManager *self = checkedInstance("commands");
    return self ? self->m_commands.values() : QList<Command *>();
}

} // namespace Core
