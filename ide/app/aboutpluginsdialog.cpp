#include "aboutpluginsdialog.h"

#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginspec.h>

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
    const QList<ExtensionSystem::PluginSpec *> plugins = manager.plugins();
    for (const ExtensionSystem::PluginSpec *spec : plugins) {
        const QString state = spec->hasError() ? tr("Refused: %1").arg(spec->errorString())
                                               : tr("Running");
        const QString location = spec->isBuiltin() ? tr("(built in)") : spec->filePath();
        // A library refused before its metadata could be read is known by its file name.
        const QString name = spec->name().isEmpty() ? QFileInfo(spec->filePath()).fileName()
                                                    : spec->name();
        auto item = new QTreeWidgetItem(tree, {name, spec->version(), spec->vendor(), state,
                                               location});
        if (spec->hasError()) {
            for (int column = 0; column < tree->columnCount(); ++column)
                item->setForeground(column, Qt::red);
            item->setToolTip(3, spec->errorString());
        }
    }
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    resize(800, 300);
}

} // namespace VessanIde
