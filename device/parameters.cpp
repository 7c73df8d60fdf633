// The parameter model: the widget lists, their edit connections and the parameter files.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::setupParameterWidgets() {}

bool MainWindow::loadParameterFile(const QString &path)
{
    Q_UNUSED(path);
    return true;
}

bool MainWindow::saveParameterFile(const QString &path)
{
    Q_UNUSED(path);
    return true;
}

QString MainWindow::getFilePath(QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                                const QString &selectFile, const QString &suffix)
{
    Q_UNUSED(acceptMode);
    Q_UNUSED(fileMode);
    Q_UNUSED(selectFile);
    Q_UNUSED(suffix);
    return QString();
}
