/*
 * Wraps one QMenu or one QMenuBar and places actions in it by group. The add functions check their
 * input and pass a QAction to insert(), which turns the group into a rank, finds the place and
 * updates both the widget and m_entries. Append the groups before adding entries: a rank is fixed
 * when its entry is inserted and is not recomputed later.
 */
#include "actioncontainer.h"

#include "command.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Core {

ActionContainer::ActionContainer(Utils::Id id, QMenu *menu, QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_menu(menu)
    , m_menuBar(menuBar)
{
    widget()->setObjectName(id.toString());
}

ActionContainer::~ActionContainer()
{
    // A menu bar handed to a main window belongs to the window from then on.
    QWidget *own = widget();
    if (own && !own->parentWidget())
        delete own;
}

QMenu *ActionContainer::menu() const
{
    return m_menu;
}

QMenuBar *ActionContainer::menuBar() const
{
    return m_menuBar;
}

// Null once the wrapped widget has been destroyed elsewhere, for example with the main window that
// owns the menu bar; callers have to check.
QWidget *ActionContainer::widget() const
{
    if (m_menu)
        return m_menu;
    return m_menuBar;
}

void ActionContainer::appendGroup(Utils::Id group)
{
    if (group.isValid() && !m_groups.contains(group))
        m_groups.append(group);
}

int ActionContainer::groupRank(Utils::Id group) const
{
    if (!group.isValid())
        return int(m_groups.size());
    const qsizetype index = m_groups.indexOf(group);
    if (index < 0) {
        qWarning("Core: container \"%s\" has no group \"%s\"; adding at the end",
                 m_id.name().constData(), group.name().constData());
        return int(m_groups.size());
    }
    return int(index);
}

void ActionContainer::insert(QAction *action, Utils::Id group)
{
    QWidget *target = widget();
    if (!target || !action)
        return;
    // Adding an entry again moves it, as QWidget::insertAction() does.
    m_entries.removeIf([action](const Entry &entry) {
        // Entries whose action was destroyed go too. A dead one in a later group would leave
        // "before" null, and the new action would land at the very end.
        return entry.action.isNull() || entry.action == action;
    });
    const int rank = groupRank(group);
    // Before the first entry of a later group, i.e. at the end of its own group.
    QAction *before = nullptr;
    // With groups A, B, C and entries of ranks 0, 1 and 3 (no group), an action for B has rank 1:
    // the loop stops at index 2, and the action goes in just before the rank 3 entry.
    qsizetype position = m_entries.size();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).rank > rank) {
            before = m_entries.at(i).action;
            position = i;
            break;
        }
    }
    target->insertAction(before, action);
    m_entries.insert(position, Entry{rank, action});
}

void ActionContainer::addAction(Command *command, Utils::Id group)
{
    if (!command || !command->action()) {
        qWarning("Core: no action to add to \"%s\"", m_id.name().constData());
        return;
    }
    insert(command->action(), group);
}

void ActionContainer::addMenu(ActionContainer *menu, Utils::Id group)
{
    if (!menu || !menu->menu()) {
        qWarning("Core: only a menu can be added to \"%s\"", m_id.name().constData());
        return;
    }
    insert(menu->menu()->menuAction(), group);
}

void ActionContainer::addSeparator(Utils::Id group)
{
    // No caller gets this action, so the container is its parent and deletes it.
    auto separator = new QAction(this);
    separator->setSeparator(true);
    insert(separator, group);
}

} // namespace Core
