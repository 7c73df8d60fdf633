// The status row: message line, progress bar and the hardware, calibration and version
// indicators.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::showMessage(const QString &text, int error)
{
    Q_UNUSED(text);
    Q_UNUSED(error);
}

void MainWindow::setProgress(int percent, int done)
{
    Q_UNUSED(percent);
    Q_UNUSED(done);
}

void MainWindow::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    Q_UNUSED(widget);
    Q_UNUSED(name);
    Q_UNUSED(value);
}

void MainWindow::showHardwareError(uchar flags)
{
    Q_UNUSED(flags);
}

void MainWindow::showCalibrationError(uchar percent)
{
    Q_UNUSED(percent);
}

void MainWindow::showVersion(uchar variant, uchar version)
{
    Q_UNUSED(variant);
    Q_UNUSED(version);
}

void MainWindow::initStatusWidgets() {}
