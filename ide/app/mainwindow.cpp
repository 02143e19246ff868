/*
 * Builds a main window with a title, a starting size and one centred label; setCentralWidget()
 * takes ownership of the label.
 */
#include "mainwindow.h"

#include <QLabel>

namespace VessanIde {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("VessanIdeMainWindow");
    setWindowTitle(tr("Vessan IDE"));
    auto welcome = new QLabel(tr("The Vessan SDK's commands are in the Tools menu."), this);
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome);
    resize(900, 600);
}

} // namespace VessanIde
