/*
 * Clicks the main window's Open, Upgrade/Cancel and Debug buttons and answers the file dialog
 * through ModalAnswers, while the run's OrvanIap thread talks over a pseudo-terminal to a
 * FakeLoader that stands for the device. Each test gets a fresh shown window in init, and cleanup
 * removes the Setting.ini that window may leave. Results are read back from the window itself: the
 * message label and its "state", the green columns of the bar, button texts and enabled flags, and
 * whether the serial thread's port is open. receivedFirmware rebuilds from the loader's recorded
 * frames what the device was sent, so it can be compared byte for byte with the file that was
 * written. The rows cover cancelled dialogs, Cancel in the middle of a run, failure status
 * numbers, choosing a new file during a run, and destroying the window during a run.
 */
#include "iap/orvaniap.h"
#include "serial/serialportthread.h"
#include "ui/mainwindow.h"

#include "loaderfake.h"
#include "modaldialogs.h"
#include "ptypair.h"
#include "temporaryworkingdirectory.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QtTest>

#include <memory>

// The window's firmware controls, driven with clicks and the file dialog, with the real
// upgrade thread talking to a fake loader on a pseudo-terminal.

using namespace loaderfake;

namespace {

// The wait for a run's final message, well beyond QTRY's default of five seconds, since a whole
// run of acknowledged blocks must finish first.
constexpr int RunTimeoutMs = 15000;

// What a file dialog showed when it opened.
struct DialogView
{
    bool seen = false;
    QStringList nameFilters;
    QString defaultSuffix;
    QString typedName;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;

    // The lambda captures this, so the DialogView must outlive the answer; the test keeps it
    // outside the ModalAnswers scope.
    std::function<void(QFileDialog *)> recorder()
    {
        return [this](QFileDialog *dialog) {
            seen = true;
            nameFilters = dialog->nameFilters();
            defaultSuffix = dialog->defaultSuffix();
            // When the dialog has no child with this name, typedName stays empty.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                typedName = edit->text();
            acceptMode = dialog->acceptMode();
            fileMode = dialog->fileMode();
        };
    }
};

// The firmware file the loader received: the header from Connect, the image from the data
// blocks by their offsets.
QByteArray receivedFirmware(const QList<HostFrame> &seen)
{
    QByteArray header;
    QByteArray image;
    for (const HostFrame &f : seen) {
        // A 10-byte Connect payload is the command byte, the key and the file's first four bytes,
        // as upgradeClosesConnectionThenRunsToSuccess checks; the last four are kept.
        if (f.command() == Connect && f.payload.size() == 10)
            header = f.payload.mid(6, 4);
        if (f.command() == DataBlock && f.payload.size() > 5) {
            const QByteArray o = f.payload.mid(1, 4);
            // Only the low three bytes of the little-endian offset are used. For example, 00 02 00
            // 00 gives offset 512.
            const int offset = quint8(o[0]) | quint8(o[1]) << 8 | quint8(o[2]) << 16;
            const QByteArray block = f.payload.mid(5);
            // A resent block rewrites the same range, so duplicates do not grow the result, and
            // blocks can be placed in any order.
            if (image.size() < offset + block.size())
                image.resize(offset + block.size());
            image.replace(offset, block.size(), block);
        }
    }
    // Compared with the whole file, so the file is four header bytes followed by the image.
    // firmware(644) has a 640-byte image, which the run sends as five 128-byte blocks.
    return header + image;
}

// Columns of the progress bar painted in one of its greens, on its middle row. The label's
// frame covers its outermost columns.
int greenColumns(QWidget *bar)
{
    const QImage image = bar->grab().toImage();
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        // Green must exceed both red and blue by more than 60, which picks out either bar green
        // and leaves the grey background and the frame out.
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 60)
            ++columns;
    }
    return columns;
}

// The helper's failures end the test, not just the helper.
#define VERIFY_ENDED()                                                                             \
    do {                                                                                           \
        verifyEnded();                                                                             \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// FakeLoader stores any protocol fault it met in problem; on failure the text is printed.
#define CHECK_STREAM(dev) QVERIFY2((dev).problem.isEmpty(), qPrintable((dev).problem))

} // namespace

class tst_FirmwareControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void upgradeWaitsForAChosenFile_data();
    void upgradeWaitsForAChosenFile();
    void upgradeClosesConnectionThenRunsToSuccess();
    void cancelEndsRunAsFailed_data();
    void cancelEndsRunAsFailed();
    void failedRunsShowTheirNumber_data();
    void failedRunsShowTheirNumber();
    void openDuringRunReplacesFileForNextRunOnly();
    void windowDestroyedDuringRunEndsIt();

private:
    template<typename T> T *widget(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }
    QString message() const { return widget<QLabel>("labelMsg")->text(); }
    // An alert is the presence of "state", since the normal state removes the property.
    bool messageAlert() const { return widget<QLabel>("labelMsg")->property("state").isValid(); }
    // The percentage the bar shows, to the column that the frame hides.
    bool progressShows(int percent) const
    {
        auto *bar = widget<QWidget>("labelProg");
        // Allows one column either way. For example, at width 200, 40 percent expects 80 green
        // columns and accepts 79 to 81.
        return qAbs(greenColumns(bar) - bar->width() * percent / 100) <= 1;
    }
    OrvanIap *iap() const { return window->findChild<OrvanIap *>(); }
    bool connectionOpen() const
    {
        auto *serial = window->findChild<SerialPortThread *>();
        // False when the window has no serial thread; otherwise the thread object is asked whether
        // its port is open.
        return serial && emit serial->isOpen();
    }

    void usePort(const QString &port);
    QString writeFile(const QString &name, const QByteArray &content);
    // Chooses path through the Open button's dialog; false when no dialog was answered.
    bool chooseFirmware(const QString &path);
    // Puts the far end into the port list, chooses a file and clicks Upgrade.
    bool startRun(const PtyPair &pty, const QString &name, const QByteArray &content);
    // Acknowledges everything up to Finish and checks that the run ended with success,
    // having sent content.
    void playToSuccess(FakeLoader &dev, const QByteArray &content);
    // Checks the controls of an ended run.
    void verifyEnded();

    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_FirmwareControls::initTestCase()
{
    QVERIFY(dir.isValid());
    // User settings go under the temporary directory before any window is built.
    QVERIFY(keepUserSettingsIn(dir.filePath(QStringLiteral("config"))));
    // As the program's start-up sets it: Qt's own file dialog, which a test can drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void tst_FirmwareControls::init()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_FirmwareControls::cleanup()
{
    window.reset();
    // Removed so the next test's window does not start from a settings file this one wrote.
    QFile::remove(dir.filePath(QStringLiteral("Setting.ini")));
}

// Pseudo-terminals are not listed: the port is added as a user would find it selected.
void tst_FirmwareControls::usePort(const QString &port)
{
    auto *combo = widget<QComboBox>("comboBoxCom");
    // Adding and selecting the port with signals blocked keeps the window's combo handlers from
    // running.
    const QSignalBlocker blocker(combo);
    combo->addItem(port);
    combo->setCurrentIndex(combo->count() - 1);
}

QString tst_FirmwareControls::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // On a failed write the path is empty, and callers hand that on to chooseFirmware unchanged.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return {};
    return path;
}

bool tst_FirmwareControls::chooseFirmware(const QString &path)
{
    ModalAnswers answers;
    // The click blocks in the modal dialog until the queued answer has typed path and accepted it.
    answers.then(typeFileName(path));
    QTest::mouseClick(button("pushButtonOpenFirmware"), Qt::LeftButton);
    return answers.done();
}

bool tst_FirmwareControls::startRun(const PtyPair &pty, const QString &name,
                                    const QByteArray &content)
{
    usePort(pty.slavePath());
    if (!chooseFirmware(writeFile(name, content)))
        return false;
    // Upgrade is enabled only after a file has been chosen, so this click starts a run only when
    // chooseFirmware succeeded.
    QTest::mouseClick(button("pushButtonUpgradeFirmware"), Qt::LeftButton);
    return true;
}

void tst_FirmwareControls::playToSuccess(FakeLoader &dev, const QByteArray &content)
{
    HostFrame f;
    // Every frame up to Finish is acknowledged, then Finish itself; the run reports success only
    // after that.
    QVERIFY(dev.ackUntil(Finish, f, 10000));
    QVERIFY(dev.ack(f));
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Firmware Upgrade Successful"),
                              RunTimeoutMs);
    QVERIFY(!messageAlert());
    QCOMPARE(receivedFirmware(dev.seen), content);
    CHECK_STREAM(dev);
}

void tst_FirmwareControls::verifyEnded()
{
    // Shared by every ending, whether success, failure or Cancel: the thread has stopped, Debug is
    // back, the button reads Upgrade again, the bar is empty and the port is closed.
    QVERIFY(iap()->isFinished());
    QVERIFY(button("pushButtonDebug")->isEnabled());
    QCOMPARE(button("pushButtonDebug")->text(), QStringLiteral("Start Debug"));
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Upgrade"));
    QVERIFY(button("pushButtonUpgradeFirmware")->isEnabled());
    QVERIFY(progressShows(0));
    QVERIFY(!connectionOpen());
}

void tst_FirmwareControls::upgradeWaitsForAChosenFile_data()
{
    QTest::addColumn<int>("how");
    // The enum is stored as int so the column needs no registered type; the test converts it back.
    QTest::newRow("dialog cancelled with its button") << int(DialogCancel::CancelButton);
    QTest::newRow("dialog left with Escape") << int(DialogCancel::EscapeKey);
    QTest::newRow("dialog window closed") << int(DialogCancel::CloseWindow);
}

void tst_FirmwareControls::upgradeWaitsForAChosenFile()
{
    QFETCH(int, how);
    QPushButton *upgrade = button("pushButtonUpgradeFirmware");
    QVERIFY(button("pushButtonOpenFirmware")->isEnabled());
    QVERIFY(!upgrade->isEnabled());
    QCOMPARE(upgrade->text(), QStringLiteral("Upgrade"));

    // An alert message set beforehand, so the test can see that a cancelled dialog leaves both the
    // text and the alert as they were.
    window->showMessage(QStringLiteral("earlier failure"), 1);
    DialogView view;
    {
        ModalAnswers answers;
        answers.then(cancelFileDialog(DialogCancel(how), view.recorder()));
        QTest::mouseClick(button("pushButtonOpenFirmware"), Qt::LeftButton);
        // Every queued answer must have run; otherwise the dialog never opened or was never
        // closed.
        QVERIFY(answers.done());
    }
    QVERIFY(view.seen);
    // The Open dialog must ask for an existing *.pjyd file to open, with no name typed in.
    QCOMPARE(view.nameFilters, QStringList{QStringLiteral("*.pjyd")});
    QCOMPARE(view.defaultSuffix, QStringLiteral("pjyd"));
    QCOMPARE(view.typedName, QString());
    QCOMPARE(view.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(view.fileMode, QFileDialog::ExistingFile);

    // Nothing chosen, nothing changed.
    QVERIFY(!upgrade->isEnabled());
    QCOMPARE(message(), QStringLiteral("earlier failure"));
    QVERIFY(messageAlert());
    // A click on the disabled button starts no run.
    QTest::mouseClick(upgrade, Qt::LeftButton);
    QVERIFY(!iap()->isRunning());

    const QString file = writeFile(QStringLiteral("chosen.pjyd"), firmware(132));
    QVERIFY(chooseFirmware(file));
    QVERIFY(upgrade->isEnabled());
    QCOMPARE(upgrade->text(), QStringLiteral("Upgrade"));
    QCOMPARE(message(), QStringLiteral("Firmware Opened Successful"));
    QVERIFY(!messageAlert());
    QVERIFY(!iap()->isRunning());
}

void tst_FirmwareControls::upgradeClosesConnectionThenRunsToSuccess()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    usePort(pty.slavePath());
    const QByteArray content = firmware(644); // five blocks: 20, 40, 60, 80, 100 %
    QVERIFY(chooseFirmware(writeFile(QStringLiteral("good.pjyd"), content)));

    // Opens the device connection on the same port, so the test can see Upgrade close it.
    QTest::mouseClick(button("pushButtonDebug"), Qt::LeftButton);
    QVERIFY(connectionOpen());
    QCOMPARE(button("pushButtonDebug")->text(), QStringLiteral("Stop Debug"));
    QVERIFY(!message().isEmpty());
    // A version and a done bar are set so that Upgrade can be seen resetting them to "VA:0.0" and
    // an empty normal bar.
    window->showVersion(1, 12);
    window->setProgress(70, 1);

    QTest::mouseClick(button("pushButtonUpgradeFirmware"), Qt::LeftButton);
    // Before any report: the connection closed, the run started.
    QVERIFY(!connectionOpen());
    QCOMPARE(message(), QString());
    QCOMPARE(button("pushButtonDebug")->text(), QStringLiteral("Start Debug"));
    QVERIFY(!button("pushButtonDebug")->isEnabled());
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Cancel"));
    QCOMPARE(widget<QLabel>("labelVersion")->text(), QStringLiteral("VA:0.0"));
    QVERIFY(progressShows(0));
    QVERIFY(!widget<QWidget>("labelProg")->property("state").isValid());
    QVERIFY(iap()->isRunning());
    // The device connection's last frames; the loader pulses its lines before it sends.
    pty.drain();

    FakeLoader dev(pty, loader30);
    HostFrame f;
    QVERIFY(dev.ackUntil(DataBlock, f, 10000));
    QCOMPARE(message(), QStringLiteral("Firmware Upgrade Running ..."));
    QVERIFY(!messageAlert());
    // The first frame is Connect: its command byte, the key for 30 and the file's first four
    // bytes.
    QCOMPARE(dev.seen.first().payload, char(Connect) + defaultKey(30) + content.left(4));
    QCOMPARE(f.id, 0);
    QVERIFY(dev.ack(f));
    QVERIFY(dev.next(f));
    QVERIFY(dev.ack(f));
    QVERIFY(dev.next(f)); // the third block, held unanswered
    // Two of the five blocks have been acknowledged, which is 40 percent.
    QTRY_VERIFY(progressShows(40));
    QVERIFY(!widget<QWidget>("labelProg")->property("state").isValid());
    QVERIFY(!button("pushButtonDebug")->isEnabled());
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Cancel"));

    QVERIFY(dev.ack(f));
    playToSuccess(dev, content);
    // A failed QVERIFY in playToSuccess only returns from the helper, so the test ends here
    // itself; VERIFY_ENDED does the same for verifyEnded.
    if (QTest::currentTestFailed())
        return;
    VERIFY_ENDED();
    QCOMPARE(widget<QLabel>("labelVersion")->text(), QStringLiteral("VA:0.0"));
}

void tst_FirmwareControls::cancelEndsRunAsFailed_data()
{
    QTest::addColumn<int>("step");
    // The Connect row never answers the first frame. The DataBlock row acknowledges the first
    // block and holds the second unanswered.
    QTest::newRow("silent device during Connect") << int(Connect);
    QTest::newRow("waiting for the second block's reply") << int(DataBlock);
}

void tst_FirmwareControls::cancelEndsRunAsFailed()
{
    QFETCH(int, step);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(startRun(pty, QStringLiteral("cancel.pjyd"), firmware(644)));

    FakeLoader dev(pty, loader30);
    HostFrame f;
    if (step == Connect) {
        QVERIFY(dev.next(f));
        QCOMPARE(f.command(), quint8(Connect));
    } else {
        QVERIFY(dev.ackUntil(DataBlock, f, 10000));
        QVERIFY(dev.ack(f));
        QVERIFY(dev.next(f));
        QCOMPARE(f.command(), quint8(DataBlock));
        QTRY_VERIFY(progressShows(20));
    }

    QPushButton *cancel = button("pushButtonUpgradeFirmware");
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QElapsedTimer blocked;
    blocked.start();
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click returns once the thread has ended: a reply wait and a pause at most.
    QVERIFY(iap()->isFinished());
    QVERIFY2(blocked.elapsed() < 2500, qPrintable(QString::number(blocked.elapsed())));
    QVERIFY(button("pushButtonDebug")->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("Upgrade"));

    // A cancelled run reports status 10, which windowDestroyedDuringRunEndsIt also expects.
    QTRY_COMPARE(message(), QStringLiteral("Firmware Upgrade Failed [10]"));
    QVERIFY(messageAlert());
    VERIFY_ENDED();
    // Nothing but resends of the frame being answered when Cancel came.
    dev.pump(50);
    HostFrame g;
    while (dev.next(g, 0))
        QCOMPARE(g.raw, f.raw);
    CHECK_STREAM(dev);
}

void tst_FirmwareControls::failedRunsShowTheirNumber_data()
{
    QTest::addColumn<QString>("port"); // "pty": a far end that does not answer
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<int>("status");

    // A port that does not exist and an empty list both report 3. The 134-byte file has a 130-byte
    // image, which reports 12.
    QTest::newRow("port that does not open: 3")
        << QStringLiteral("/dev/no-such-tty-for-upgrade") << 132 << false << 3;
    QTest::newRow("empty port list: 3") << QString() << 132 << false << 3;
    QTest::newRow("file removed after it was chosen: 13")
        << QStringLiteral("pty") << 132 << true << 13;
    QTest::newRow("image of 130 bytes: 12") << QStringLiteral("pty") << 134 << false << 12;
}

void tst_FirmwareControls::failedRunsShowTheirNumber()
{
    QFETCH(QString, port);
    QFETCH(int, size);
    QFETCH(bool, removeFile);
    QFETCH(int, status);

    PtyPair pty;
    QVERIFY(pty.isValid());
    if (port == QStringLiteral("pty")) {
        usePort(pty.slavePath());
    } else if (port.isEmpty()) {
        auto *combo = widget<QComboBox>("comboBoxCom");
        const QSignalBlocker blocker(combo);
        // The list is emptied with signals blocked, so the window has no port to use.
        combo->clear();
    } else {
        usePort(port);
    }
    const QString file = writeFile(QStringLiteral("failing.pjyd"), firmware(size));
    QVERIFY(chooseFirmware(file));
    // Removed after it was chosen, so the file is read only when the run starts, and fails there.
    if (removeFile)
        QVERIFY(QFile::remove(file));

    QTest::mouseClick(button("pushButtonUpgradeFirmware"), Qt::LeftButton);
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Cancel"));
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Firmware Upgrade Failed [%1]").arg(status),
                              RunTimeoutMs);
    QVERIFY(messageAlert());
    VERIFY_ENDED();

    // A file failure ends the run before the port sees a byte.
    if (port == QStringLiteral("pty"))
        QCOMPARE(pty.readFor(50), QByteArray());

    // The controls are ready for the next try, which meets the same fault.
    window->showMessage(QString(), 0);
    QTest::mouseClick(button("pushButtonUpgradeFirmware"), Qt::LeftButton);
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Cancel"));
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Firmware Upgrade Failed [%1]").arg(status),
                              RunTimeoutMs);
    VERIFY_ENDED();
}

void tst_FirmwareControls::openDuringRunReplacesFileForNextRunOnly()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QByteArray first = firmware(276);
    QByteArray second = firmware(148);
    // The second file gets its own first four bytes, so its header differs from the first file's
    // and a mixed-up file would fail the comparison.
    second.replace(0, 4, QByteArray::fromHex("0F1E2D3C"));
    QVERIFY(startRun(pty, QStringLiteral("first.pjyd"), first));

    FakeLoader dev(pty, loader30);
    HostFrame f;
    // The run has read its file once it sends; it waits for the device meanwhile.
    QVERIFY(dev.next(f));
    // Chosen while the run is still waiting on the device; the running thread keeps the first
    // file's contents.
    QVERIFY(chooseFirmware(writeFile(QStringLiteral("second.pjyd"), second)));
    QCOMPARE(message(), QStringLiteral("Firmware Opened Successful"));
    QVERIFY(iap()->isRunning());
    QCOMPARE(button("pushButtonUpgradeFirmware")->text(), QStringLiteral("Cancel"));
    QVERIFY(!button("pushButtonDebug")->isEnabled());

    playToSuccess(dev, first);
    if (QTest::currentTestFailed())
        return;

    // Leftover bytes are dropped before a new loader starts, whose seen list begins empty, so the
    // second run's frames are checked alone.
    pty.drain();
    FakeLoader next(pty, loader30);
    QTest::mouseClick(button("pushButtonUpgradeFirmware"), Qt::LeftButton);
    playToSuccess(next, second);
    if (QTest::currentTestFailed())
        return;
    VERIFY_ENDED();
}

void tst_FirmwareControls::windowDestroyedDuringRunEndsIt()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(startRun(pty, QStringLiteral("closing.pjyd"), firmware(644)));
    FakeLoader dev(pty, loader30);
    HostFrame f;
    QVERIFY(dev.next(f));

    // The spy is attached before the window goes, so it records the reports sent while the window
    // is being destroyed.
    QSignalSpy reports(iap(), &OrvanIap::message);
    window.reset();
    // The run ended before the window went: its last report was sent, the port let go.
    QVERIFY(!reports.isEmpty());
    // The last report is a failure with status 10, the same as a Cancel.
    QCOMPARE(reports.last().at(0).value<IapMsg_t>().status, 10);
    QSerialPort again;
    again.setPortName(pty.slavePath());
    // Opening the slave again succeeds only if the run's thread has released the port.
    QVERIFY2(again.open(QIODevice::ReadWrite), qPrintable(again.errorString()));
    again.close();
    // The run's last reports, queued to a window that is gone, go nowhere.
    QTest::qWait(50);
    dev.pump(50);
    HostFrame g;
    // Only resends of the frame that was unanswered when the window went may follow.
    while (dev.next(g, 0))
        QCOMPARE(g.raw, f.raw);
    CHECK_STREAM(dev);
}

QTEST_MAIN(tst_FirmwareControls)
#include "tst_firmwarecontrols.moc"
