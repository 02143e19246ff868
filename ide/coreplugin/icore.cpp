/*
 * Sets up the action manager and the standard menus, and gives static access to the resources and
 * the main window. The constructor publishes s_instance, creates the manager, then the menus, and
 * last the menu bar if there is a window.
 */
#include "icore.h"

#include "actionmanager/actioncontainer.h"
#include "actionmanager/actionmanager.h"
#include "coreconstants.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace Core {

static ICore *s_instance = nullptr;

ICore::ICore(const Utils::FilePath &resourceDirectory, QMainWindow *mainWindow, QObject *parent)
    : QObject(parent)
    , m_resourceDirectory(resourceDirectory)
    , m_mainWindow(mainWindow)
{
    if (s_instance)
        qWarning("Core: a second ICore replaces the first");
    s_instance = this;

    // Must come before the createMenu() calls, which work on the current ActionManager and would
    // return null without one.
    m_actionManager = new ActionManager(this);
    ActionContainer *file = ActionManager::createMenu(Constants::M_FILE);
    file->menu()->setTitle(tr("&File"));
    ActionContainer *tools = ActionManager::createMenu(Constants::M_TOOLS);
    tools->menu()->setTitle(tr("&Tools"));
    ActionContainer *help = ActionManager::createMenu(Constants::M_HELP);
    help->menu()->setTitle(tr("&Help"));

    // Without a window the three menus still exist and can be filled, but no container is
    // registered for MENU_BAR.
    if (m_mainWindow) {
        ActionContainer *menuBar = ActionManager::createMenuBar(Constants::MENU_BAR);
        menuBar->addMenu(file);
        menuBar->addMenu(tools);
        menuBar->addMenu(help);
        // The window becomes the bar's parent and deletes it; the container only keeps a guarded
        // pointer.
        m_mainWindow->setMenuBar(menuBar->menuBar());
    }
}

ICore::~ICore()
{
    // Deleted here and not left to the QObject destructor, so instance() still answers while the
    // containers go.
    delete m_actionManager;
    if (s_instance == this)
        s_instance = nullptr;
}

ICore *ICore::instance()
{
    return s_instance;
}

Utils::FilePath ICore::resourcePath(const QString &relativePath)
{
    if (!s_instance) {
        qWarning("Core: resourcePath() without an ICore");
        return {};
    }
    return s_instance->m_resourceDirectory.pathAppended(relativePath);
}

QMainWindow *ICore::mainWindow()
{
    return s_instance ? s_instance->m_mainWindow : nullptr;
}

// A dialog opened from a modal dialog gets that one as parent. The result can be null.
QWidget *ICore::dialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return mainWindow();
}

} // namespace Core
