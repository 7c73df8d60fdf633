// Live-view benchmark: what the program's window costs while a device streams, against a bare
// Qt window that draws the same (the 12 x 256 chart with one point replaced per series every
// 10 ms, the program's 3D scene turned 20 times a second), measured one after the other in the
// same run. The device is the test emulator in a process of its own (this program started
// with --device), on a pseudo-terminal, so that its work is not counted.
//
//     bench_liveview [--seconds N] [--turns N] [--warmup N] [--without-scene]
//
// Prints each side's CPU share (process CPU time over wall time, 100% = one core), their
// ratio, the share of the device's live frames that reached the chart, and the period of the
// host frames as the device saw them arrive.

#include "ui/charttheme.h"
#include "ui/chartview.h"
#include "ui/mainwindow.h"
#include "ui/platformfonts.h"

#include "deviceemulator.h"
#include "deviceframes.h"
#include "devicesession.h"
#include "ptypair.h"
#include "temporaryworkingdirectory.h"

#include <QApplication>
#include <QChart>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLegend>
#include <QLineSeries>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSet>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <QValueAxis>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SeriesCount = 12;
constexpr int PointCount = 256;
constexpr int LivePeriodMs = 10;
constexpr int ModelPeriodMs = 50;
// Series 3 (acceleration X, 0.01 a step) carries each live frame's number, so the chart
// itself tells which frames reached it.
constexpr int TaggedSeries = 3;
constexpr int TagModulo = 30000;

// ---------------------------------------------------------------------------------------
// The device process. Commands on standard input, one a line: "start" streams a live frame
// every 10 ms, "mark" starts a measured stretch, "stop" stops the stream and reports the
// frames sent in the stretch and the host frame periods of every stretch so far, "quit" (or
// the end of input) ends the process.

// Nearest rank: the smallest value that at least a share p of the values do not exceed.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

int runDevice(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PtyPair pty;
    if (!pty.isValid())
        return 1;
    DeviceEmulator device(pty);
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    stream.setInterval(LivePeriodMs);
    int sequence = 0;
    int firstCounted = -1;
    std::vector<double> periodsMs;
    QObject::connect(&stream, &QTimer::timeout, &device, [&] {
        wire::LiveFields f;
        f.acc[0] = qint16(sequence % TagModulo);
        // A slow turn about every axis, in 0.01 degrees.
        for (int i = 0; i < 3; ++i)
            f.angle[i] = qint16((sequence * 30 + i * 4000) % 18000 - 9000);
        f.gyr[0] = qint16((sequence * 7) % 2000 - 1000);
        f.mag[0] = qint16((sequence * 3) % 200 - 100);
        device.setLiveFields(f);
        device.sendLiveFrame();
        ++sequence;
    });

    QTextStream out(stdout);
    out << "pty " << pty.slavePath() << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            device.stop();
            app.quit();
            return;
        }
        pending.append(buf, n);
        int eol;
        while ((eol = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(eol).trimmed();
            pending.remove(0, eol + 1);
            if (command == "start") {
                stream.start();
            } else if (command == "mark") {
                firstCounted = sequence;
                device.clearHostFrames();
            } else if (command == "stop") {
                stream.stop();
                const auto &frames = device.hostFrames();
                for (int i = 1; i < frames.size(); ++i)
                    periodsMs.push_back(double(frames[i].arrivalNs - frames[i - 1].arrivalNs) /
                                        1e6);
                out << "sent " << firstCounted << ' ' << sequence - 1 << Qt::endl;
                out << "host " << periodsMs.size() << ' ' << percentile(periodsMs, 0.5) << ' '
                    << percentile(periodsMs, 0.99) << ' '
                    << (periodsMs.empty() ? 0.0
                                          : *std::max_element(periodsMs.begin(), periodsMs.end()))
                    << Qt::endl;
            } else if (command == "quit") {
                device.stop();
                app.quit();
            }
        }
    });
    return app.exec();
}

// ---------------------------------------------------------------------------------------
// The benchmark driver.

struct Share
{
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double percent() const { return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0; }
};

// Lets the event loop run for ms milliseconds and returns the process's CPU share meanwhile.
Share measure(int ms)
{
    QElapsedTimer wall;
    const double cpu0 = session::processCpuSeconds();
    wall.start();
    QTest::qWait(ms);
    Share s;
    s.cpuSeconds = session::processCpuSeconds() - cpu0;
    s.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    return s;
}

// The device process and its line protocol.
class DeviceProcess
{
public:
    bool start()
    {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--device")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        const QByteArray line = readLine(5000);
        if (!line.startsWith("pty "))
            return false;
        path = QString::fromLocal8Bit(line.mid(4).trimmed());
        return true;
    }

    void send(const char *command)
    {
        process.write(command);
        process.write("\n");
        process.waitForBytesWritten(1000);
    }

    QByteArray readLine(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!process.canReadLine() && t.elapsed() < timeoutMs)
            process.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - t.elapsed())));
        return process.readLine();
    }

    void finish()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    ~DeviceProcess() { finish(); }

    QString path;

private:
    QProcess process;
};

QLineSeries *seriesOf(QChart *chart, int i)
{
    return static_cast<QLineSeries *>(chart->series().at(i));
}

// The program's window, connected to the device for each measured stretch.
class WindowSide
{
public:
    bool setUp(bool withScene)
    {
        if (!withScene)
            window.findChild<QQuickWidget *>(QStringLiteral("quickWidget"))->setSource(QUrl());
        if (!device.start()) {
            std::fprintf(stderr, "liveview: the device process did not start\n");
            return false;
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        chart = window.findChild<ChartView *>(QStringLiteral("chartView"))->chart();
        QLineSeries *tagged = seriesOf(chart, TaggedSeries);
        QObject::connect(tagged, &QXYSeries::pointReplaced, &window, [this, tagged](int index) {
            seen.insert(int(std::lround(tagged->at(index).y() * 100)));
        });
        return true;
    }

    bool run(int warmupMs, int measureMs)
    {
        if (!session::connectAndDownload(window, device.path)) {
            std::fprintf(stderr, "liveview: the window did not connect to the device\n");
            return false;
        }
        device.send("start");
        QTest::qWait(warmupMs);
        seen.clear();
        device.send("mark");
        const Share s = measure(measureMs);
        share.cpuSeconds += s.cpuSeconds;
        share.wallSeconds += s.wallSeconds;
        device.send("stop");
        const QList<QByteArray> sent = device.readLine(5000).trimmed().split(' ');
        const QList<QByteArray> host = device.readLine(5000).trimmed().split(' ');
        QTest::qWait(200); // frames still on their way when the stream stopped
        session::clickStopDebug(window);
        if (sent.size() != 3 || host.size() != 5)
            return false;
        for (int n = sent[1].toInt(); n <= sent[2].toInt(); ++n) {
            ++framesSent;
            framesCharted += seen.contains(n % TagModulo);
        }
        hostPeriods = host[1].toInt();
        hostMedianMs = host[2].toDouble();
        hostP99Ms = host[3].toDouble();
        hostMaxMs = host[4].toDouble();
        return true;
    }

    MainWindow window;
    DeviceProcess device;
    QChart *chart = nullptr;
    QSet<int> seen;
    Share share;
    int framesSent = 0;
    int framesCharted = 0;
    int hostPeriods = 0;
    double hostMedianMs = 0;
    double hostP99Ms = 0;
    double hostMaxMs = 0;
};

// The same drawing without the program: a chart like the window's and the program's scene, in
// a window of the same size.
class BareWindow : public QWidget
{
public:
    BareWindow(const WindowSide &like, bool withScene)
    {
        // The window's size and the two views at their places in it: a window of that size
        // costs its composition whatever it shows.
        resize(like.window.size());
        const auto placeLike = [&like](QWidget *widget, const char *name) {
            const auto *original = like.window.findChild<QWidget *>(QLatin1String(name));
            widget->setGeometry(
                QRect(original->mapTo(&like.window, QPoint(0, 0)), original->size()));
        };

        auto *chart = new QChart;
        chart->setBackgroundRoundness(0);
        chart->setBackgroundVisible(false);
        chart->setTheme(
            chartThemeFor(palette().color(backgroundRole()), palette().color(foregroundRole())));
        chart->legend()->setAlignment(Qt::AlignRight);
        auto *axisX = new QValueAxis;
        axisX->setRange(0, PointCount);
        axisX->setMinorTickCount(1);
        auto *axisY = new QValueAxis;
        axisY->setRange(-100, 100);
        axisY->setTickCount(11);
        axisY->setMinorTickCount(4);
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        for (int i = 0; i < SeriesCount; ++i) {
            auto *s = new QLineSeries;
            QPen pen = s->pen();
            pen.setWidth(2);
            pen.setColor(QColor::fromHslF(std::fmod(i * 0.618034, 1.0), 1.0, 0.4));
            s->setPen(pen);
            for (int j = 0; j < PointCount; ++j)
                s->append(j, 0);
            chart->addSeries(s);
            s->attachAxis(axisX);
            s->attachAxis(axisY);
            s->setVisible(seriesOf(like.chart, i)->isVisible());
        }
        chartView = new QChartView(chart, this);
        chartView->setRenderHint(QPainter::Antialiasing);
        placeLike(chartView, "chartView");

        scene = new QQuickWidget(this);
        scene->setClearColor(Qt::transparent);
        scene->setAttribute(Qt::WA_AlwaysStackOnTop, true);
        scene->setResizeMode(QQuickWidget::SizeRootObjectToView);
        scene->rootContext()->setContextProperty(QStringLiteral("MainWindow"), this);
        if (withScene)
            scene->setSource(QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml")));
        placeLike(scene, "quickWidget");

        chartTimer.setTimerType(Qt::PreciseTimer);
        chartTimer.setInterval(LivePeriodMs);
        QObject::connect(&chartTimer, &QTimer::timeout, this, [this] { replaceOnePerSeries(); });
        modelTimer.setTimerType(Qt::PreciseTimer);
        modelTimer.setInterval(ModelPeriodMs);
        QObject::connect(&modelTimer, &QTimer::timeout, this, [this] { turnModel(); });
    }

    Share run(int warmupMs, int measureMs)
    {
        chartTimer.start();
        modelTimer.start();
        QTest::qWait(warmupMs);
        const Share s = measure(measureMs);
        chartTimer.stop();
        modelTimer.stop();
        return s;
    }

private:
    void replaceOnePerSeries()
    {
        const QList<QAbstractSeries *> all = chartView->chart()->series();
        for (int i = 0; i < all.size(); ++i)
            static_cast<QLineSeries *>(all[i])->replace(tick % PointCount, tick % PointCount,
                                                        60 * std::sin(tick * 0.05 + i));
        ++tick;
    }

    void turnModel()
    {
        QQuickItem *root = scene->rootObject();
        if (!root)
            return;
        const float t = float(tick);
        QVariant returned;
        QMetaObject::invokeMethod(
            root, "quickSetData", Q_RETURN_ARG(QVariant, returned),
            Q_ARG(QVariant, QVariant::fromValue(QVector3D(std::fmod(t * 0.3f, 180.0f) - 90,
                                                          std::fmod(t * 0.3f, 360.0f) - 180,
                                                          std::fmod(t * 0.3f, 180.0f) - 90))));
    }

    QChartView *chartView;
    QQuickWidget *scene;
    QTimer chartTimer;
    QTimer modelTimer;
    int tick = 0;
};

int runBenchmark(int argc, char **argv)
{
    // Drawn as the program draws, and no cache files left behind.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false;QSSG.trace_info=false");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, true);
    QApplication app(argc, argv);
    substituteWindowsFonts();
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption seconds(QStringLiteral("seconds"),
                               QStringLiteral("Seconds measured on each side (default 20)."),
                               QStringLiteral("n"), QStringLiteral("20"));
    QCommandLineOption warmup(
        QStringLiteral("warmup"),
        QStringLiteral("Seconds each turn runs before it is measured (default 1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption roundCount(QStringLiteral("turns"),
                                  QStringLiteral("Turns each side takes (default 4)."),
                                  QStringLiteral("n"), QStringLiteral("4"));
    QCommandLineOption withoutScene(
        QStringLiteral("without-scene"),
        QStringLiteral("Both sides without the 3D scene, to see what the rest costs."));
    parser.addOptions({seconds, warmup, roundCount, withoutScene});
    parser.process(app);
    const int measureMs = int(parser.value(seconds).toDouble() * 1000);
    const int warmupMs = int(parser.value(warmup).toDouble() * 1000);

    TemporaryWorkingDirectory dir; // the window keeps its Setting.ini here
    if (!dir.isValid())
        return 1;
    // The sides take turns, so that a change in the machine's load meets both.
    const int rounds = std::max(1, parser.value(roundCount).toInt());
    const int stretchMs = measureMs / rounds;
    auto w = std::make_unique<WindowSide>();
    const bool withScene = !parser.isSet(withoutScene);
    if (!w->setUp(withScene))
        return 1;
    BareWindow bare(*w, withScene);
    Share bareShare;
    for (int round = 0; round < rounds; ++round) {
        bare.hide();
        w->window.show();
        if (!QTest::qWaitForWindowExposed(&w->window) || !w->run(warmupMs, stretchMs))
            return 1;
        w->window.hide();
        bare.show();
        if (!QTest::qWaitForWindowExposed(&bare))
            return 1;
        const Share s = bare.run(warmupMs, stretchMs);
        bareShare.cpuSeconds += s.cpuSeconds;
        bareShare.wallSeconds += s.wallSeconds;
    }
    w->device.finish();

    std::printf("live view%s: %.1f s measured on each side in %d turns, each after %.1f s of "
                "warm-up\n",
                withScene ? "" : " without the 3D scene", measureMs / 1000.0, rounds,
                warmupMs / 1000.0);
    std::printf("  window CPU share : %6.1f %% of one core\n", w->share.percent());
    std::printf("  bare CPU share   : %6.1f %% of one core\n", bareShare.percent());
    std::printf("  ratio            : %6.3f (aim: at most 1.10)\n",
                bareShare.percent() > 0 ? w->share.percent() / bareShare.percent() : 0.0);
    std::printf("  frames to chart  : %d of %d (%.2f %%; aim: all)\n", w->framesCharted,
                w->framesSent, w->framesSent > 0 ? 100.0 * w->framesCharted / w->framesSent : 0.0);
    std::printf("  host frame period: median %.2f ms, p99 %.2f ms, max %.2f ms over %d periods "
                "(aim: p99 at most 12 ms)\n",
                w->hostMedianMs, w->hostP99Ms, w->hostMaxMs, w->hostPeriods);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--device") == 0)
            return runDevice(argc, argv);
    }
    return runBenchmark(argc, argv);
}
