/*
 * Declares the main window, which does all its setup in the constructor.
 */
#pragma once

#include <QMainWindow>

namespace VessanIde {

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace VessanIde
