// The device connection: port list, Start/Stop Debug, the command buttons and the two
// parameter requests.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

#include <QKeyEvent>

void MainWindow::setupSerialPort() {}

void MainWindow::refreshPortList() {}

void MainWindow::openSerialPort() {}

void MainWindow::closeSerialPort() {}

void MainWindow::setCommandButtonsEnabled(bool enabled, bool alsoQuit)
{
    Q_UNUSED(enabled);
    Q_UNUSED(alsoQuit);
}

void MainWindow::setParameterUiVisible(bool visible, bool hideCaliReset)
{
    Q_UNUSED(visible);
    Q_UNUSED(hideCaliReset);
}

void MainWindow::uploadParameters() {}

void MainWindow::downloadParameters() {}

bool MainWindow::confirmExecution()
{
    return false;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}
