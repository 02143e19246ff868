#pragma once

#include "core_global.h"

#include <utils/filepath.h>

#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QMainWindow;
class QWidget;
QT_END_NAMESPACE

namespace Core {

class ActionManager;

// The IDE's core: its resource folder, its main window, the action manager and the standard
// menus (File, Tools, Help; on a main window also the menu bar holding them).
// One instance at a time; the host creates it before plugins load, a test may create its own.
class CORE_EXPORT ICore : public QObject
{
    Q_OBJECT

public:
    explicit ICore(const Utils::FilePath &resourceDirectory, QMainWindow *mainWindow = nullptr,
                   QObject *parent = nullptr);
    ~ICore() override;

    static ICore *instance();

    // A file or folder in the IDE's resources, e.g. resourcePath("translations").
    static Utils::FilePath resourcePath(const QString &relativePath = {});
    static QMainWindow *mainWindow();
    // The window a dialog should be centred on.
    static QWidget *dialogParent();

    ActionManager *actionManager() const { return m_actionManager; }

private:
    Utils::FilePath m_resourceDirectory;
    QMainWindow *m_mainWindow = nullptr;
    ActionManager *m_actionManager = nullptr;
};

} // namespace Core
