#pragma once

#include "../core_global.h"
#include "../coreconstants.h"
#include "../icontext.h"

#include <utils/id.h>

#include <QHash>
#include <QList>
#include <QObject>

QT_BEGIN_NAMESPACE
class QAction;
QT_END_NAMESPACE

namespace Core {

class ActionContainer;
class Command;

// Knows every menu container and every registered command by id. One instance at a time;
// ICore creates it (a test can create its own). The static functions work on that instance
// and answer null while there is none.
class CORE_EXPORT ActionManager : public QObject
{
    Q_OBJECT

public:
    explicit ActionManager(QObject *parent = nullptr);
    ~ActionManager() override;

    static ActionManager *instance();

    // The menu with this id: a new, untitled one, or the existing one.
    static ActionContainer *createMenu(Utils::Id id);
    static ActionContainer *createMenuBar(Utils::Id id);
    static ActionContainer *actionContainer(Utils::Id id);

    static Command *registerAction(QAction *action, Utils::Id id,
                                   const Context &context = Context(Constants::C_GLOBAL),
                                   bool scriptable = false);
    // Takes the action out of every menu and forgets the command.
    static void unregisterAction(QAction *action, Utils::Id id);
    static Command *command(Utils::Id id);
    static QList<Command *> commands();

private:
    QHash<Utils::Id, ActionContainer *> m_containers;
    QHash<Utils::Id, Command *> m_commands;
};

} // namespace Core
