#pragma once

#include "ui/mainwindow.h"

#include <QtGlobal>

class SerialPortThread;

// Reads the window's request state, which only the send cycle puts on the wire, and reaches
// its transport. Other tests may add accessors here.
struct MainWindowProbe
{
    static quint8 commandCode(const MainWindow &window) { return window.commandCode; }
    static quint8 frameType(const MainWindow &window) { return window.frameType; }
    static SerialPortThread *serial(const MainWindow &window) { return window.serial; }
};
