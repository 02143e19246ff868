#pragma once

#include <QDialog>

namespace ExtensionSystem { class PluginManager; }

namespace VessanIde {

// Every plugin the host found, how far it got, and why a refused one was refused.
class AboutPluginsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutPluginsDialog(const ExtensionSystem::PluginManager &manager,
                                QWidget *parent = nullptr);
};

} // namespace VessanIde
