// Measures how long the program's GUI thread is blocked from start to the 3D view's first
// frames: the window is built and shown as the program shows it, every render pass of the 3D
// view is timed, and a 5 ms timer in the event loop finds the longest gap between two ticks.
// The longest of construction, show() and those gaps is the longest stall a user sees.
//
//   xvfb-run -a build/tools/stallprobe/stallprobe        (also under taskset -c 0,1)

#include "ui/mainwindow.h"
#include "ui/platformfonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();

    // What of the program's start-up bears on the first frame: OpenGL, no caches, its style.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    substituteWindowsFonts();

    const qint64 constructStart = clock.elapsed();
    MainWindow window;
    const qint64 constructed = clock.elapsed();

    auto *view = window.findChild<QQuickWidget *>(QStringLiteral("quickWidget"));
    if (!view || !view->quickWindow()) {
        std::fprintf(stderr, "no 3D view\n");
        return 1;
    }
    // Start and end of each render pass, on the GUI thread that QQuickWidget renders on.
    QList<QPair<qint64, qint64>> frames;
    QObject::connect(
        view->quickWindow(), &QQuickWindow::beforeRendering, &window,
        [&] {
            frames.append({clock.elapsed(), -1});
        },
        Qt::DirectConnection);
    QObject::connect(
        view->quickWindow(), &QQuickWindow::afterRendering, &window,
        [&] {
            if (!frames.isEmpty())
                frames.last().second = clock.elapsed();
        },
        Qt::DirectConnection);

    window.show();
    const qint64 shown = clock.elapsed();

    qint64 lastTick = shown;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapEnd = now;
        }
        lastTick = now;
        // Two seconds of the running window are enough to see the first frames settle.
        if (now - shown > 2000 && frames.size() >= 2)
            app.quit();
        if (now > 300000)
            app.quit();
    });
    ticker.start();
    app.exec();

    std::printf("window constructed in %lld ms; show() returned %lld ms after start, after "
                "%lld ms\n",
                constructed - constructStart, shown, shown - constructed);
    for (int i = 0; i < frames.size() && i < 4; ++i)
        std::printf("3D render pass %d: %lld..%lld ms after start (%lld ms)\n", i + 1,
                    frames.at(i).first, frames.at(i).second,
                    frames.at(i).second - frames.at(i).first);
    std::printf("longest event-loop gap after show(): %lld ms (ending %lld ms after start)\n",
                longestGap, longestGapEnd);
    std::printf("longest GUI-thread stall: %lld ms\n",
                qMax(qMax(constructed - constructStart, shown - constructed), longestGap));
    return frames.isEmpty() ? 1 : 0;
}
