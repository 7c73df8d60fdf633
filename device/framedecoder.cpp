// The frame decoder: what an accepted device frame changes in the window.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::parseFrame(const uchar *frame)
{
    Q_UNUSED(frame);
}
