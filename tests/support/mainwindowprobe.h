#pragma once

#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QStringList>
#include <QtGlobal>

class SerialPortThread;

// Reads the window's request state, which only the send cycle puts on the wire, and reaches
// its transport. Other tests may add accessors here.
struct MainWindowProbe
{
    static quint8 commandCode(const MainWindow &window) { return window.commandCode; }
    static quint8 frameType(const MainWindow &window) { return window.frameType; }
    static SerialPortThread *serial(const MainWindow &window) { return window.serial; }

    // Parameter model: the request state of a connected, idle device, the last file name and
    // every list entry as "key=objectName", in list order.
    static void setFrameType(MainWindow &window, quint8 type) { window.frameType = type; }
    static QString lastParamFile(const MainWindow &window) { return window.lastParamFile; }
    static QStringList parameterEntries(const MainWindow &window)
    {
        QStringList out;
        const auto add = [&out](const auto &list) {
            for (const auto &entry : list)
                out << entry.first + QLatin1Char('=') + entry.second->objectName();
        };
        add(window.protList);
        add(window.revsList);
        add(window.chanList);
        add(window.scalList);
        add(window.zeroList);
        return out;
    }
};
