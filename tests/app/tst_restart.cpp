#include "ui/combobox.h"
#include "ui/mainwindow.h"
#include "ui/platformfonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The real program, driven through the X server as a user would: a language change stores
// the other language, closes the window and starts a new instance.
class tst_Restart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void choosingEnglishRestartsTheProgram();

private:
    QString xdotool(const QStringList &args, int timeoutMs = 20000);
    QList<qint64> programInstances() const;

    QTemporaryDir dir;
    QString program;
    QList<qint64> started;
};

void tst_Restart::initTestCase()
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(dir.isValid());
    program = QFileInfo(QStringLiteral(APP_BINARY)).canonicalFilePath();
    substituteWindowsFonts(); // the window below must be laid out as the program's is
    QVERIFY(QFileInfo::exists(program));
}

void tst_Restart::cleanup()
{
    // End every instance this test caused, also the detached one.
    for (qint64 pid : programInstances())
        ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(programInstances().isEmpty(), 20000);
}

QString tst_Restart::xdotool(const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Live instances of the program whose working directory is this test's directory.
QList<qint64> tst_Restart::programInstances() const
{
    QList<qint64> pids;
    const QString cwd = QDir(dir.path()).canonicalPath();
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QString base = "/proc/" + entry;
        if (QFileInfo(base + "/exe").symLinkTarget() != program ||
            QFileInfo(base + "/cwd").symLinkTarget() != cwd)
            continue;
        QFile stat(base + "/stat");
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const int close = line.lastIndexOf(')');
            if (close > 0 && line.mid(close + 2, 1) == "Z")
                continue;
        }
        pids.append(pid);
    }
    return pids;
}

void tst_Restart::choosingEnglishRestartsTheProgram()
{
    {
        QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
        s.setValue("LAN", "CN");
    }

    // Where the language box sits once the window has shrunk: the same form, fonts and
    // style sheet give the same geometry in this process.
    QPoint comboCentre;
    {
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        MainWindow probe;
        probe.show();
        QTRY_COMPARE_WITH_TIMEOUT(probe.size(), probe.minimumSize(), 5000);
        auto *combo = probe.findChild<ComboBox *>("comboBoxLang");
        comboCentre = combo->mapTo(&probe, combo->rect().center());
        QCOMPARE(combo->currentIndex(), 0);
        QDir::setCurrent(old);
    }
    QCOMPARE(QSettings(dir.filePath("Setting.ini"), QSettings::IniFormat).value("LAN").toString(),
             QStringLiteral("CN"));

    QProcess first;
    first.setWorkingDirectory(dir.path());
    first.setProgram(program);
    // The restarted instance inherits these channels; a pipe that closes with the first
    // instance would kill it on its first diagnostic line.
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.setStandardInputFile(QProcess::nullDevice());
    first.start();
    QVERIFY(first.waitForStarted(20000));

    const QString pid = QString::number(first.processId());
    const QString window =
        xdotool({"search", "--sync", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
    QVERIFY2(!window.isEmpty(), "the program's window did not appear");
    // The list opens as a window of its own, and then takes the keyboard.
    xdotool({"windowraise", window});
    xdotool({"mousemove", "--window", window, QString::number(comboCentre.x()),
             QString::number(comboCentre.y()), "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts).size() >
            1,
        20000);
    xdotool({"key", "Down", "Return"});

    QVERIFY2(first.waitForFinished(20000), "the first instance did not close");
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QSettings(dir.filePath("Setting.ini"), QSettings::IniFormat).value("LAN").toString(),
             QStringLiteral("EN"));

    // A new, detached instance in the same directory, with no arguments.
    QTRY_COMPARE_WITH_TIMEOUT(programInstances().size(), 1, 20000);
    const qint64 second = programInstances().first();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(second));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> argv = cmdline.readAll().split('\0');
    QCOMPARE(argv.size(), 2); // the program path and the trailing terminator
    QVERIFY(argv.at(1).isEmpty());

    QString secondWindow;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(secondWindow = xdotool({"search", "--onlyvisible", "--pid", QString::number(second)}))
             .isEmpty(),
        20000);
    QVERIFY2(!secondWindow.isEmpty(), "the restarted instance shows no window");
}

QTEST_MAIN(tst_Restart)
#include "tst_restart.moc"
