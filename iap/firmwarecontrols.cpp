// The firmware controls: Open, Upgrade / Cancel and the loader thread's reports.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::setupFirmwareUpgrade() {}

void MainWindow::startFirmwareUpgrade() {}

void MainWindow::stopFirmwareUpgrade() {}
