/*
 * Sets only the id; ActionManager::registerAction() fills in the rest.
 */
#include "command.h"

#include <QAction>

namespace Core {

Command::Command(Utils::Id id, QObject *parent)
    : QObject(parent)
    , m_id(id)
{}

} // namespace Core
