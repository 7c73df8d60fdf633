// What happens to received bytes, and the host frame answered to every tick of the transport.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::onDataReceived(const QByteArray &dataArray)
{
    Q_UNUSED(dataArray);
}

void MainWindow::onRequestUpdateSendData() {}

void MainWindow::buildFrame(uchar *frame)
{
    Q_UNUSED(frame);
}
