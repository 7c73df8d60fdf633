#pragma once

// Driving the main window's connection as a user does, for tests with a device emulator at the
// far end of a pseudo-terminal.

#include "ui/mainwindow.h"

#include "mainwindowprobe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QtTest>

#include <time.h>

namespace session {

// A round trip through the serial thread and the emulated device: milliseconds when idle, but
// seconds for the sanitizer build on a loaded machine.
constexpr int RoundTripMs = 30000;

inline QPushButton *debugButton(MainWindow &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("pushButtonDebug"));
}

// The port list shows no pseudo-terminals: the path is put in with signals blocked, so that no
// port change is reported, and Start Debug is clicked.
inline void clickStartDebug(MainWindow &window, const QString &path)
{
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBoxCom"));
    {
        const QSignalBlocker blocker(ports);
        int i = ports->findText(path);
        if (i < 0) {
            ports->addItem(path);
            i = ports->count() - 1;
        }
        ports->setCurrentIndex(i);
    }
    QTest::mouseClick(debugButton(window), Qt::LeftButton);
}

inline void clickStopDebug(MainWindow &window)
{
    if (debugButton(window)->text() == QLatin1String("Stop Debug"))
        QTest::mouseClick(debugButton(window), Qt::LeftButton);
}

inline QString message(MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
}

// Start Debug, then waits until the device's parameter dump has arrived and live data is asked
// for.
inline bool connectAndDownload(MainWindow &window, const QString &path)
{
    clickStartDebug(window, path);
    const bool answered = QTest::qWaitFor(
        [&] {
            return message(window) == QLatin1String("Parameter Download Successful") &&
                   MainWindowProbe::frameType(window) == 0x21;
        },
        RoundTripMs);
    return answered && debugButton(window)->text() == QLatin1String("Stop Debug");
}

inline bool messageIsAlert(MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("labelMsg"))->property("state") ==
           QVariant(QStringLiteral("1"));
}

inline QString labelText(MainWindow &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name))->text();
}

// Answers the next modal message box with button, from a timer, since the box runs its own
// event loop.
inline void answerNextMessageBox(QMessageBox::StandardButton button)
{
    auto *timer = new QTimer(qApp);
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            if (QAbstractButton *b = box->button(button))
                b->click();
        }
        if (box || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            delete tries;
        }
    });
    timer->start(10);
}

// CPU time of the whole process so far, in seconds.
inline double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace session
