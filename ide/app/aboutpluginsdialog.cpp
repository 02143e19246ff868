/*
 * Fills a table with one row per plugin entry of the manager, read once while the dialog is
 * constructed, so an open dialog does not follow later state changes. The constructor does all the
 * work: the tree and the buttons are children of the dialog and are deleted with it.
 */
#include "aboutpluginsdialog.h"

#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginentry.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VessanIde {

AboutPluginsDialog::AboutPluginsDialog(const ExtensionSystem::PluginManager &manager,
                                       QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Installed Plugins"));
    auto tree = new QTreeWidget(this);
    tree->setObjectName("pluginTree");
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({tr("Name"), tr("Version"), tr("Vendor"), tr("State"),
                           tr("Location")});
    const QList<ExtensionSystem::PluginEntry *> plugins = manager.plugins();
    for (const ExtensionSystem::PluginEntry *entry : plugins) {
        const QString state = entry->hasError() ? tr("Refused: %1").arg(entry->errorString())
                                               : tr("Running");
        const QString location = entry->isBuiltin() ? tr("(built in)") : entry->filePath();
        // A library refused before its metadata could be read is known by its file name.
        const QString name = entry->name().isEmpty() ? QFileInfo(entry->filePath()).fileName()
                                                    : entry->name();
        // The cells must keep the order of the header labels; passing the tree as the parent
        // appends the row to it.
        auto item = new QTreeWidgetItem(tree, {name, entry->version(), entry->vendor(), state,
                                               location});
        if (entry->hasError()) {
            for (int column = 0; column < tree->columnCount(); ++column)
                item->setForeground(column, Qt::red);
            // Column 3 is State, counted from 0. The tooltip has the bare error text, which the
            // cell shows behind "Refused:".
            item->setToolTip(3, entry->errorString());
        }
    }
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so a click on it arrives here as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    resize(800, 300);
}

} // namespace VessanIde
