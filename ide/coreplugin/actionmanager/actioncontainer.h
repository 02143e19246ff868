#pragma once

#include "../core_global.h"

#include <utils/id.h>

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

namespace Core {

class ActionManager;
class Command;

// A menu or a menu bar known by its id. Entries are kept in groups, in the order the groups
// were appended; an entry without a group (the default) goes to the end.
class CORE_EXPORT ActionContainer : public QObject
{
    Q_OBJECT

public:
    ~ActionContainer() override;

    Utils::Id id() const { return m_id; }
    // The container's QMenu; null for a menu bar.
    QMenu *menu() const;
    // The container's QMenuBar; null for a menu.
    QMenuBar *menuBar() const;

    void appendGroup(Utils::Id group);
    void addAction(Command *command, Utils::Id group = {});
    void addMenu(ActionContainer *menu, Utils::Id group = {});
    void addSeparator(Utils::Id group = {});

private:
    friend class ActionManager;

    ActionContainer(Utils::Id id, QMenu *menu, QMenuBar *menuBar, QObject *parent);

    QWidget *widget() const;
    void insert(QAction *action, Utils::Id group);
    int groupRank(Utils::Id group) const;

    struct Entry
    {
        int rank;
        QPointer<QAction> action;
    };

    Utils::Id m_id;
    QPointer<QMenu> m_menu;
    QPointer<QMenuBar> m_menuBar;
    QList<Utils::Id> m_groups;
    QList<Entry> m_entries;
};

} // namespace Core
