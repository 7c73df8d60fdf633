// The device connection as a user drives it: the port list, Start/Stop Debug against a
// pseudo-terminal playing the device, the command buttons with their confirmation box, the
// parameter requests, the button states and Ctrl+F1.

#include "mainwindowprobe.h"
#include "ptypair.h"
#include "serial/serialportthread.h"
#include "ui/combobox.h"
#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

namespace {

// The nine command buttons that checkCommandButtons compares against one flag; Quit Calib is left
// out because its state is checked with a flag of its own.
const char *const CommandButtons[] = {
    "pushButtonUploadParam", "pushButtonDownloadParam", "pushButtonSaveFlash",
    "pushButtonAcceCalib",   "pushButtonGyroCalib",     "pushButtonMagnCalib",
    "pushButtonHeadCalib",   "pushButtonCaliReset",     "pushButtonAhrsGzero",
};

// Widgets shown and hidden together with the parameter grid by setParameterUiVisible; Save Flash
// and the upload and download buttons are also in CommandButtons, so showAllCommandButtons has to
// show them before they can be clicked.
const char *const ParameterButtons[] = {
    "pushButtonSaveFlash",   "pushButtonOpenParam",     "pushButtonSaveParam",
    "pushButtonUploadParam", "pushButtonDownloadParam", "comboBoxProt",
};

// Controls that must stay visible whatever setParameterUiVisible is told; Cali Reset is not among
// them because Ctrl+F1 and the hideCaliReset argument change it.
const char *const NeverHidden[] = {
    "pushButtonAcceCalib", "pushButtonGyroCalib", "pushButtonMagnCalib",
    "pushButtonHeadCalib", "pushButtonQuitCalib", "pushButtonAhrsGzero",
    "comboBoxCom",         "comboBoxLang",        "pushButtonDebug",
};

// How BoxAnswerer dismisses a box: Yes and No click those buttons, Escape sends the key, and Close
// shuts the box without pressing any button.
enum class Answer { Yes, No, Escape, Close };

// Answers the next message box from inside its own event loop, and notes what it showed.
class BoxAnswerer : public QObject
{
public:
    // Starts polling at once, so it must exist before the click that opens the box; the box's own
    // event loop keeps the timer firing while the click is still blocked. If no box ever appears,
    // nothing is answered and seen stays false, which is how commandButton tells buttons that ask
    // from those that don't.
    explicit BoxAnswerer(Answer answer)
        : answer(answer)
    {
        connect(&timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        timer.start(10);
    }

    // What the box showed. These fields keep their defaults when no box appeared.
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

private:
    // Waits until the active modal widget is a message box whose window is exposed, so that the
    // click or key lands on a box that is really on screen.
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        // Stopping first means only one box is answered per answerer, even if the answer opens
        // another.
        timer.stop();
        seen = true;
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        // A box may have no default button; defaultButton then stays NoButton.
        if (box->defaultButton())
            defaultButton = box->standardButton(box->defaultButton());
        switch (answer) {
        case Answer::Yes:
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            break;
        case Answer::No:
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::Close:
            box->close();
            break;
        }
    }

    // Fixed at construction; each answerer gives one kind of answer.
    Answer answer;
    QTimer timer;
};

} // namespace

// Each test function gets a new window from init and destroys it in cleanup. Setting.ini under dir
// is removed first, so no saved port or language carries over from one function to the next.
class tst_Connection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Removing the file before the window is built matters: the window reads it when it is
    // constructed, as portListAtStart shows.
    void init();
    // Also runs after storedPort has already destroyed the window; resetting an empty pointer does
    // nothing.
    void cleanup();

    void startState();
    void portListAtStart_data();
    void portListAtStart();
    void openFailureShowsAlertAndNextClickRetries_data();
    void openFailureShowsAlertAndNextClickRetries();
    void openAndCloseAgainstPty();
    void openClearsPendingCommandCloseKeepsRequestState();
    void portChange_data();
    void portChange();
    void choosingCurrentPortChangesNothing();
    void dropDownWhileOpenRebuildsListAndKeepsConnection();
    void farEndVanishingClosesOnceWithTransmitError();
    void errorReportAfterCloseIsIgnored();
    void commandButton_data();
    void commandButton();
    void declinedConfirmationChangesNothing_data();
    void declinedConfirmationChangesNothing();
    void quitCalibReplacesPendingCommand();
    void uploadRequest_data();
    void uploadRequest();
    void downloadRequest();
    void closeKeepsParameterControlsShown();
    void commandButtonsEnabled_data();
    void commandButtonsEnabled();
    void parameterUiVisible_data();
    void parameterUiVisible();
    void caliResetKey_data();
    void caliResetKey();
    void caliResetKeyTypedByUser();
    void textsFollowTheChineseCatalogue();

private:
    // Finds a child by object name and stops the whole run with qFatal rather than return null, so
    // a renamed widget is reported by name instead of crashing a later call.
    template<typename T = QPushButton> T *w(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QLabel *msg() const { return w<QLabel>("labelMsg"); }
    QString debugText() const { return w("pushButtonDebug")->text(); }
    // True while the window's serial port object reports its port open; the port object is reached
    // through MainWindowProbe, as are code() and type().
    bool isOpen() const { return emit MainWindowProbe::serial(*window)->isOpen(); }
    quint8 code() const { return MainWindowProbe::commandCode(*window); }
    quint8 type() const { return MainWindowProbe::frameType(*window); }
    // An alert is the label's "state" property holding the string "1"; a missing property or any
    // other value counts as no alert.
    bool alert() const { return msg()->property("state") == QVariant(QStringLiteral("1")); }

    // Waits for exposure so that mouse clicks and isVisible checks act on a mapped window.
    void createWindow();
    // Puts ports into the list as the user sees it, without telling the window.
    void setPorts(const QStringList &ports, int current = 0);
    void click(const char *name) { QTest::mouseClick(w(name), Qt::LeftButton); }
    // Reports failure at once for an invalid pseudo-terminal, then leaves the slave path as the
    // only list entry and presses Start Debug. Success means both the button text switched to Stop
    // Debug and the port is open.
    bool connectTo(const PtyPair &pty);
    // What the device's first answer does: the buttons become usable.
    void deviceAnswered() { window->setCommandButtonsEnabled(true, false); }
    // Cali Reset starts hidden and only Ctrl+F1 shows it. The key toggles, as caliResetKey shows,
    // so it is sent only while the button is hidden; a second press would hide it again.
    void showAllCommandButtons();
    void checkCommandButtons(bool enabled, bool quitEnabled) const;
    QString storedPort();

    TemporaryWorkingDirectory dir;
    // Held by pointer so that tests can destroy the window midway, to read its saved settings or
    // to rebuild it after writing them.
    std::unique_ptr<MainWindow> window;
};

void tst_Connection::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_Connection::init()
{
    QFile::remove(dir.filePath("Setting.ini"));
    createWindow();
}

void tst_Connection::cleanup()
{
    window.reset();
}

void tst_Connection::createWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_Connection::setPorts(const QStringList &ports, int current)
{
    // The blocker keeps the window from hearing of the change, so the connection state is
    // untouched.
    auto *combo = w<ComboBox>("comboBoxCom");
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(ports);
    // An empty list gets index -1, which leaves currentText empty.
    combo->setCurrentIndex(ports.isEmpty() ? -1 : current);
}

bool tst_Connection::connectTo(const PtyPair &pty)
{
    // A pseudo-terminal that failed to open never reaches the window.
    if (!pty.isValid())
        return false;
    setPorts({pty.slavePath()});
    click("pushButtonDebug");
    return debugText() == QStringLiteral("Stop Debug") && isOpen();
}

void tst_Connection::showAllCommandButtons()
{
    // The second argument false leaves Cali Reset as it is.
    window->setParameterUiVisible(true, false);
    if (!w("pushButtonCaliReset")->isVisible())
        QTest::keyClick(window.get(), Qt::Key_F1, Qt::ControlModifier);
}

void tst_Connection::checkCommandButtons(bool enabled, bool quitEnabled) const
{
    // Each failing button is named in the message through QVERIFY2.
    for (const char *name : CommandButtons)
        QVERIFY2(w(name)->isEnabled() == enabled, name);
    QCOMPARE(w("pushButtonQuitCalib")->isEnabled(), quitEnabled);
}

// The port as written to "./Setting.ini"; ends the window, which writes its settings.
QString tst_Connection::storedPort()
{
    // The window writes its settings as it is destroyed, so it has to go first. After this call
    // window is null, which is why every caller makes it the last step.
    window.reset();
    QFile file(dir.filePath("Setting.ini"));
    // Distinct texts for a missing file and a missing key make a failed comparison say which one
    // it was.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    // Reads the raw lines rather than going through QSettings, so the value is checked as written;
    // mid(4) drops "COM=", so "COM=/dev/pts/3" gives "/dev/pts/3".
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("COM="))
            return QString::fromUtf8(line.mid(4).trimmed());
    }
    return QStringLiteral("<no key>");
}

void tst_Connection::startState()
{
    QCOMPARE(debugText(), QStringLiteral("Start Debug"));
    QVERIFY(w("pushButtonDebug")->isEnabled());
    QVERIFY(!isOpen());
    checkCommandButtons(false, false);
    for (const char *name : ParameterButtons)
        QVERIFY2(w<QWidget>(name)->isHidden(), name);
    // The count check keeps the loop from passing on an empty grid.
    auto *grid = w<QGridLayout>("gridLayoutParam");
    QVERIFY(grid->count() > 0);
    for (int i = 0; i < grid->count(); ++i) {
        if (QWidget *widget = grid->itemAt(i)->widget())
            QVERIFY2(widget->isHidden(), qPrintable(widget->objectName()));
    }
    // Cali Reset is not in ParameterButtons, so its hidden start is checked on its own.
    QVERIFY(w("pushButtonCaliReset")->isHidden());
    for (const char *name : NeverHidden)
        QVERIFY2(w<QWidget>(name)->isVisible(), name);
    // No command or frame type is pending before the first open.
    QCOMPARE(code(), quint8(0));
    QCOMPARE(type(), quint8(0));
    QCOMPARE(msg()->text(), QString());
}

void tst_Connection::portListAtStart_data()
{
    QTest::addColumn<QVariant>("saved");
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    QTest::newRow("nothing saved") << QVariant();
    QTest::newRow("saved port absent") << QVariant("no-such-port");
    // Uses the last port so that a correct result can't come from the fall-back to the first
    // entry; the row only exists on a machine with ports.
    if (!names.isEmpty())
        QTest::newRow("saved port is the last listed") << QVariant(names.last());
}

void tst_Connection::portListAtStart()
{
    QFETCH(QVariant, saved);
    // Destroyed before writing, so that the old window's own save on destruction can't overwrite
    // the value written here.
    window.reset();
    if (saved.isValid()) {
        QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
        s.setValue("COM", saved);
    }
    createWindow();

    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    auto *combo = w<ComboBox>("comboBoxCom");
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, names);

    // The saved port if it is listed, otherwise the first port, otherwise empty. With ports ttyS0
    // and ttyS1 and "no-such-port" saved, this gives ttyS0. When nothing is saved,
    // saved.toString() is empty, which no listed name equals, so the first port is chosen here
    // too.
    const QString expected = names.contains(saved.toString()) ? saved.toString()
                             : names.isEmpty()                ? QString()
                                                              : names.first();
    QCOMPARE(combo->currentText(), expected);
    // The choice is also written back, replacing an absent port.
    QCOMPARE(storedPort(), expected);
}

void tst_Connection::openFailureShowsAlertAndNextClickRetries_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("absent port") << "/dev/no-such-tty" << false;
    // The port column is used only by rows whose port is not in use; for "empty list" it leaves
    // the list with no entries.
    QTest::newRow("empty list") << "" << false;
    QTest::newRow("port in use") << "" << true;
}

void tst_Connection::openFailureShowsAlertAndNextClickRetries()
{
    QFETCH(QString, port);
    QFETCH(bool, inUse);

    // Created in every row because the retry at the end needs a working port.
    PtyPair pty;
    QVERIFY(pty.isValid());
    QSerialPort holder;
    if (inUse) {
        // Holding the slave open here makes the window's own open fail, as the checks after the
        // click expect.
        holder.setPortName(pty.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        setPorts({pty.slavePath()});
    } else {
        setPorts(port.isEmpty() ? QStringList() : QStringList{port});
    }
    // A message set beforehand shows that the failure text replaced it.
    window->showMessage(QStringLiteral("before"), 0);

    click("pushButtonDebug");
    QCOMPARE(msg()->text(), QStringLiteral("Serial Port Open Failed"));
    QVERIFY(alert());
    QCOMPARE(debugText(), QStringLiteral("Start Debug"));
    QVERIFY(!isOpen());
    checkCommandButtons(false, false);
    QCOMPARE(code(), quint8(0));
    QCOMPARE(type(), quint8(0));

    // Nothing was left half-open: once the port can be had, the same button opens it.
    holder.close();
    // connectTo replaces the list with the slave path, so even the rows with an absent port retry
    // on a working one.
    QVERIFY(connectTo(pty));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    QVERIFY(!alert());
}

void tst_Connection::openAndCloseAgainstPty()
{
    PtyPair pty;
    // Created before the open so that it counts every requestUpdateSendData; five within five
    // seconds shows that sending repeats while the port is open.
    QSignalSpy ticks(MainWindowProbe::serial(*window), &SerialPortThread::requestUpdateSendData);
    QVERIFY(connectTo(pty));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    QVERIFY(!alert());
    // On open the window asks for a download, frame type 0x11, with no command code.
    QCOMPARE(type(), quint8(0x11));
    QCOMPARE(code(), quint8(0));
    // Nothing is usable until the device has sent its parameters.
    checkCommandButtons(false, false);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, 5000);

    click("pushButtonDebug");
    QCOMPARE(debugText(), QStringLiteral("Start Debug"));
    QVERIFY(!isOpen());
    QCOMPARE(msg()->text(), QString());
    checkCommandButtons(false, false);
    // Ticks from before the close may still be queued; none may follow it.
    QCoreApplication::processEvents();
    ticks.clear();
    // After the queue is drained, no request may come within 100 ms of the close.
    QVERIFY(!ticks.wait(100));

    click("pushButtonDebug");
    QCOMPARE(debugText(), QStringLiteral("Stop Debug"));
    QVERIFY(isOpen());
    // Reopening brings the requests back.
    QVERIFY(ticks.wait(2000));
}

void tst_Connection::openClearsPendingCommandCloseKeepsRequestState()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    deviceAnswered();
    // Ahrs Gzero asks for no confirmation, so code 7 is set at once.
    click("pushButtonAhrsGzero");
    QCOMPARE(code(), quint8(7));

    click("pushButtonDebug");
    // Closing keeps the pending code; only the next open clears it, while the type stays 0x11.
    QCOMPARE(code(), quint8(7));
    QCOMPARE(type(), quint8(0x11));

    click("pushButtonDebug");
    QCOMPARE(code(), quint8(0));
    QCOMPARE(type(), quint8(0x11));

    // An upload request survives a close as well; the next open asks for a download.
    window->setParameterUiVisible(true, false);
    deviceAnswered();
    // An upload request sets frame type 0x01.
    click("pushButtonUploadParam");
    QCOMPARE(type(), quint8(0x01));
    click("pushButtonDebug");
    QCOMPARE(type(), quint8(0x01));
    click("pushButtonDebug");
    QCOMPARE(type(), quint8(0x11));
}

void tst_Connection::portChange_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("while open") << true;
    QTest::newRow("while closed after a failed open") << false;
}

void tst_Connection::portChange()
{
    QFETCH(bool, open);
    PtyPair first;
    PtyPair second;
    QVERIFY(first.isValid() && second.isValid());
    if (open) {
        QVERIFY(connectTo(first));
    } else {
        // A failed open puts the alert up, so the port change can be checked to clear it.
        setPorts({QStringLiteral("/dev/no-such-tty")});
        click("pushButtonDebug");
        QVERIFY(alert());
    }
    // In both rows the second pseudo-terminal sits at index 1, and index 0 stays the port the
    // window last tried.
    setPorts({open ? first.slavePath() : QStringLiteral("/dev/no-such-tty"), second.slavePath()});

    // The list refills itself on every drop-down, so no pseudo-terminal can be picked from
    // it: the choice is made as the list would make it.
    w<ComboBox>("comboBoxCom")->setCurrentIndex(1);
    // A port change leaves the port closed, clears the message and alert and disables the buttons,
    // whether the old port was open or had failed.
    QCOMPARE(debugText(), QStringLiteral("Start Debug"));
    QVERIFY(!isOpen());
    QCOMPARE(msg()->text(), QString());
    QVERIFY(!alert());
    checkCommandButtons(false, false);
    QCoreApplication::processEvents();
    QSignalSpy ticks(MainWindowProbe::serial(*window), &SerialPortThread::requestUpdateSendData);
    QVERIFY(!ticks.wait(100));
    // The newly chosen port is what gets saved.
    QCOMPARE(storedPort(), second.slavePath());
}

void tst_Connection::choosingCurrentPortChangesNothing()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    // Index 0 is already current, so the window sees no change of choice.
    w<ComboBox>("comboBoxCom")->setCurrentIndex(0);
    QVERIFY(isOpen());
    QCOMPARE(debugText(), QStringLiteral("Stop Debug"));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
}

void tst_Connection::dropDownWhileOpenRebuildsListAndKeepsConnection()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    QSignalSpy ticks(MainWindowProbe::serial(*window), &SerialPortThread::requestUpdateSendData);

    auto *combo = w<ComboBox>("comboBoxCom");
    // A click drops the list down, which makes the window refill it; hidePopup closes it without
    // choosing.
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();

    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, names);
    // The open pseudo-terminal is not listed: the first port took its place, silently.
    const QString first = names.isEmpty() ? QString() : names.first();
    QCOMPARE(combo->currentText(), first);
    QVERIFY(isOpen());
    QCOMPARE(debugText(), QStringLiteral("Stop Debug"));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    ticks.clear();
    // Requests continue, so the connection really survived the rebuild.
    QVERIFY(ticks.wait(2000));
    // The silently chosen replacement is what the window saves.
    QCOMPARE(storedPort(), first);
}

void tst_Connection::farEndVanishingClosesOnceWithTransmitError()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    SerialPortThread *serial = MainWindowProbe::serial(*window);
    QSignalSpy errors(serial, &SerialPortThread::errorOccurred);

    // Closing the master makes the open slave fail, and the window is expected to close the port
    // itself.
    pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(debugText(), QStringLiteral("Start Debug"), 5000);
    QCOMPARE(msg()->text(), QStringLiteral("Serial Port Transmit Error"));
    QVERIFY(alert());
    QVERIFY(!isOpen());
    checkCommandButtons(false, false);
    // A further 200 ms with no new report shows the failure was reported only once.
    QVERIFY(!errors.wait(200));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(msg()->text(), QStringLiteral("Serial Port Transmit Error"));

    PtyPair next;
    // A later connection works normally and clears the alert.
    QVERIFY(connectTo(next));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    QVERIFY(!alert());
}

void tst_Connection::errorReportAfterCloseIsIgnored()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    click("pushButtonDebug");
    // The message set after the close shows whether the late report below touched the label.
    window->showMessage(QStringLiteral("after close"), 0);

    // A report still queued when the port was closed.
    emit MainWindowProbe::serial(*window)->errorOccurred();
    QCOMPARE(msg()->text(), QStringLiteral("after close"));
    QVERIFY(!alert());
    QCOMPARE(debugText(), QStringLiteral("Start Debug"));
}

void tst_Connection::commandButton_data()
{
    // asks says whether a confirmation box appears; code and text are the pending command and
    // message the window should show afterwards; quitEnabled is Quit Calib's state afterwards.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quitEnabled");
    QTest::newRow("Save Flash") << "pushButtonSaveFlash" << false << 1
                                << "Saving Parameter To Flash ..." << true;
    QTest::newRow("Acce Calib") << "pushButtonAcceCalib" << true << 2
                                << "Calibrating Accelerometer ..." << true;
    QTest::newRow("Gyro Calib") << "pushButtonGyroCalib" << true << 3 << "Calibrating Gyroscope ..."
                                << true;
    QTest::newRow("Magn Calib") << "pushButtonMagnCalib" << true << 4
                                << "Calibrating Magnetometer ..." << true;
    QTest::newRow("Head Calib") << "pushButtonHeadCalib" << true << 5 << "Calibrating Heading ..."
                                << true;
    QTest::newRow("Cali Reset") << "pushButtonCaliReset" << true << 6 << "Resetting Calibration ..."
                                << true;
    QTest::newRow("Ahrs Gzero") << "pushButtonAhrsGzero" << false << 7 << "Ahrs Reset To Zero ..."
                                << true;
    // Quit Calib is the only row that leaves itself disabled.
    QTest::newRow("Quit Calib") << "pushButtonQuitCalib" << false << 8 << "Quiting Calibration ..."
                                << false;
}

void tst_Connection::commandButton()
{
    QFETCH(QString, button);
    QFETCH(bool, asks);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, quitEnabled);

    PtyPair pty;
    QVERIFY(connectTo(pty));
    // Cali Reset and Save Flash are hidden at start, so they must be shown before they can be
    // clicked.
    showAllCommandButtons();
    deviceAnswered();
    // Once the command is accepted, alert() must be false whatever this earlier message set.
    window->showMessage(QStringLiteral("before"), 1);

    // Created before the click, which blocks inside the box's event loop until the box is
    // answered; for buttons that ask nothing it just polls on unseen.
    BoxAnswerer answerer(Answer::Yes);
    click(qPrintable(button));
    QCOMPARE(answerer.seen, asks);
    if (asks) {
        QCOMPARE(answerer.title, QString());
        QCOMPARE(answerer.text, QStringLiteral("Confirm execution ?"));
        QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
        // The box offers Yes and No, with No as the default.
        QCOMPARE(answerer.defaultButton, QMessageBox::No);
    }
    // this-> is needed because the fetched code shadows the member function.
    QCOMPARE(this->code(), quint8(code));
    QCOMPARE(msg()->text(), text);
    QVERIFY(!alert());
    // Every command button is disabled while a command is pending; Quit Calib's state depends on
    // the row.
    checkCommandButtons(false, quitEnabled);
    QCOMPARE(type(), quint8(0x11));
}

void tst_Connection::declinedConfirmationChangesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Acce Calib, No") << "pushButtonAcceCalib" << Answer::No;
    QTest::newRow("Gyro Calib, No") << "pushButtonGyroCalib" << Answer::No;
    QTest::newRow("Magn Calib, No") << "pushButtonMagnCalib" << Answer::No;
    QTest::newRow("Head Calib, No") << "pushButtonHeadCalib" << Answer::No;
    QTest::newRow("Cali Reset, No") << "pushButtonCaliReset" << Answer::No;
    QTest::newRow("Acce Calib, Escape") << "pushButtonAcceCalib" << Answer::Escape;
    QTest::newRow("Head Calib, box closed") << "pushButtonHeadCalib" << Answer::Close;
}

void tst_Connection::declinedConfirmationChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(Answer, answer);

    PtyPair pty;
    QVERIFY(connectTo(pty));
    showAllCommandButtons();
    deviceAnswered();
    // The declined command must leave this message in place.
    window->showMessage(QStringLiteral("before"), 0);

    BoxAnswerer answerer(answer);
    click(qPrintable(button));
    QVERIFY(answerer.seen);
    QCOMPARE(code(), quint8(0));
    QCOMPARE(msg()->text(), QStringLiteral("before"));
    // Nothing was sent, so the buttons stay usable, Quit Calib included.
    checkCommandButtons(true, true);
}

void tst_Connection::quitCalibReplacesPendingCommand()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    deviceAnswered();
    {
        // The scope ends the answerer, so its timer can't answer any later box.
        BoxAnswerer answerer(Answer::Yes);
        click("pushButtonMagnCalib");
        QVERIFY(answerer.seen);
    }
    QCOMPARE(code(), quint8(4));
    checkCommandButtons(false, true);

    // Quit Calib asks nothing, so no answerer is needed, and its code replaces the pending 4.
    click("pushButtonQuitCalib");
    QCOMPARE(code(), quint8(8));
    QCOMPARE(msg()->text(), QStringLiteral("Quiting Calibration ..."));
    checkCommandButtons(false, false);
}

void tst_Connection::uploadRequest_data()
{
    // The situation names what happens before the request: a plain click, an idle state, a pending
    // Save Flash, hidden parameter controls, or a closed port.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("requested");
    QTest::newRow("clicked while idle and shown") << "click" << true;
    QTest::newRow("edit while idle and shown") << "idle" << true;
    QTest::newRow("edit while a command is pending") << "pending" << false;
    QTest::newRow("edit while the controls are hidden") << "hidden" << false;
    QTest::newRow("edit after the port was closed") << "closed" << false;
}

void tst_Connection::uploadRequest()
{
    QFETCH(QString, situation);
    QFETCH(bool, requested);

    PtyPair pty;
    QVERIFY(connectTo(pty));
    window->setParameterUiVisible(true, false);
    deviceAnswered();
    if (situation == "pending")
        click("pushButtonSaveFlash");
    else if (situation == "hidden")
        window->setParameterUiVisible(false, false);
    else if (situation == "closed")
        click("pushButtonDebug");
    window->showMessage(QStringLiteral("before"), 0);
    // Taken just before the request, so the rows that refuse it can show that nothing moved.
    const quint8 typeBefore = type();
    const bool quitBefore = w("pushButtonQuitCalib")->isEnabled();

    // A parameter edit asks for an upload the same way the button does.
    if (situation == "click")
        click("pushButtonUploadParam");
    else
        window->uploadParameters();

    // A granted request sets frame type 0x01, shows its message and disables every command button,
    // Quit Calib included.
    if (requested) {
        QCOMPARE(type(), quint8(0x01));
        QCOMPARE(msg()->text(), QStringLiteral("Uploading Parameters ..."));
        checkCommandButtons(false, false);
    } else {
        QCOMPARE(type(), typeBefore);
        QCOMPARE(msg()->text(), QStringLiteral("before"));
        QCOMPARE(w("pushButtonQuitCalib")->isEnabled(), quitBefore);
    }
}

void tst_Connection::downloadRequest()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    window->setParameterUiVisible(true, false);
    deviceAnswered();
    click("pushButtonUploadParam");
    QCOMPARE(type(), quint8(0x01));

    // The request has no condition of its own: a later one replaces the earlier.
    window->downloadParameters();
    QCOMPARE(type(), quint8(0x11));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    checkCommandButtons(false, false);

    // The buttons are enabled again so the Download button itself can be clicked.
    deviceAnswered();
    window->showMessage(QStringLiteral("before"), 1);
    click("pushButtonDownloadParam");
    QCOMPARE(type(), quint8(0x11));
    QCOMPARE(msg()->text(), QStringLiteral("Downloading Parameters ..."));
    QVERIFY(!alert());
    checkCommandButtons(false, false);
}

void tst_Connection::closeKeepsParameterControlsShown()
{
    PtyPair pty;
    QVERIFY(connectTo(pty));
    window->setParameterUiVisible(true, false);
    deviceAnswered();
    // Closing the port disables the commands but leaves the parameter controls shown and still
    // editable.
    click("pushButtonDebug");
    for (const char *name : ParameterButtons)
        QVERIFY2(w<QWidget>(name)->isVisible(), name);
    // This spin box is one of the grid's widgets.
    QVERIFY(w<QWidget>("doubleSpinBoxScalRoll")->isVisible());
    QVERIFY(w<QWidget>("doubleSpinBoxScalRoll")->isEnabled());
    checkCommandButtons(false, false);
}

void tst_Connection::commandButtonsEnabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("alsoQuit");
    QTest::addColumn<bool>("quitBefore");
    QTest::addColumn<bool>("quitAfter");
    // Enabling always turns Quit Calib on. Disabling turns it off only when alsoQuit is set;
    // otherwise it stays as it was.
    QTest::newRow("enable turns Quit on") << true << false << false << true;
    QTest::newRow("enable with alsoQuit") << true << true << false << true;
    QTest::newRow("disable with alsoQuit") << false << true << true << false;
    QTest::newRow("disable keeps Quit on") << false << false << true << true;
    QTest::newRow("disable keeps Quit off") << false << false << false << false;
}

void tst_Connection::commandButtonsEnabled()
{
    QFETCH(bool, enabled);
    QFETCH(bool, alsoQuit);
    QFETCH(bool, quitBefore);
    QFETCH(bool, quitAfter);
    // The buttons are first put into the opposite state, so the call under test has something to
    // change; Quit Calib is set directly.
    window->setCommandButtonsEnabled(!enabled, false);
    w("pushButtonQuitCalib")->setEnabled(quitBefore);

    window->setCommandButtonsEnabled(enabled, alsoQuit);
    checkCommandButtons(enabled, quitAfter);
    // The Debug button is never affected by these calls.
    QVERIFY(w("pushButtonDebug")->isEnabled());
}

void tst_Connection::parameterUiVisible_data()
{
    QTest::addColumn<bool>("caliResetBefore");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("hideCaliReset");
    QTest::addColumn<bool>("caliResetAfter");
    // Cali Reset is hidden only when hideCaliReset is set; otherwise it keeps its earlier state
    // whether the parameters are shown or hidden.
    QTest::newRow("shown, Cali Reset stays hidden") << false << true << false << false;
    QTest::newRow("shown, Cali Reset stays shown") << true << true << false << true;
    QTest::newRow("hidden, Cali Reset stays shown") << true << false << false << true;
    QTest::newRow("shown, Cali Reset hidden") << true << true << true << false;
    QTest::newRow("hidden, Cali Reset hidden") << true << false << true << false;
}

void tst_Connection::parameterUiVisible()
{
    QFETCH(bool, caliResetBefore);
    QFETCH(bool, visible);
    QFETCH(bool, hideCaliReset);
    QFETCH(bool, caliResetAfter);
    // The opposite state is set first, so the call under test has to change every widget.
    window->setParameterUiVisible(!visible, false);
    w("pushButtonCaliReset")->setVisible(caliResetBefore);

    window->setParameterUiVisible(visible, hideCaliReset);
    for (const char *name : ParameterButtons)
        QVERIFY2(w<QWidget>(name)->isVisible() == visible, name);
    auto *grid = w<QGridLayout>("gridLayoutParam");
    int widgets = 0;
    for (int i = 0; i < grid->count(); ++i) {
        if (QWidget *widget = grid->itemAt(i)->widget()) {
            ++widgets;
            QVERIFY2(widget->isVisible() == visible, qPrintable(widget->objectName()));
        }
    }
    // Five row titles and four controls per row.
    QCOMPARE(widgets, 25);
    QCOMPARE(w("pushButtonCaliReset")->isVisible(), caliResetAfter);
    for (const char *name : NeverHidden)
        QVERIFY2(w<QWidget>(name)->isVisible(), name);
}

void tst_Connection::caliResetKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("toggles");
    // Ctrl with extra modifiers, and auto-repeated presses, still toggle; F1 without Ctrl and Ctrl
    // with another key do not.
    QTest::newRow("Ctrl+F1") << int(Qt::Key_F1) << int(Qt::ControlModifier) << false << true;
    QTest::newRow("Ctrl+Shift+F1")
        << int(Qt::Key_F1) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << true;
    QTest::newRow("Ctrl+Alt+F1") << int(Qt::Key_F1) << int(Qt::ControlModifier | Qt::AltModifier)
                                 << false << true;
    QTest::newRow("Ctrl+F1 auto-repeated")
        << int(Qt::Key_F1) << int(Qt::ControlModifier) << true << true;
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Shift+F1") << int(Qt::Key_F1) << int(Qt::ShiftModifier) << false << false;
    QTest::newRow("Ctrl+F2") << int(Qt::Key_F2) << int(Qt::ControlModifier) << false << false;
}

void tst_Connection::caliResetKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, toggles);
    auto *caliReset = w("pushButtonCaliReset");

    // Two presses: the first expects the row's result, the second expects hidden again. Ctrl+F1
    // gives shown, then hidden; F1 leaves the button hidden both times.
    for (bool expected : {toggles, false}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(),
                        autoRepeat);
        // Sent straight to the window, so focus plays no part here.
        QApplication::sendEvent(window.get(), &event);
        QCOMPARE(caliReset->isVisible(), expected);
        // The base handler had the event and, as for any key it has no use for, ignored it.
        QVERIFY(!event.isAccepted());
    }
}

void tst_Connection::caliResetKeyTypedByUser()
{
    auto *caliReset = w("pushButtonCaliReset");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // A real key click reaches the window through the focused button, as a typed key would.
    w("pushButtonDebug")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w("pushButtonDebug"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ControlModifier);
    QVERIFY(caliReset->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ControlModifier);
    QVERIFY(!caliReset->isVisible());
}

void tst_Connection::textsFollowTheChineseCatalogue()
{
    // Destroyed before writing, so its save on destruction can't overwrite the language written
    // here.
    window.reset();
    {
        QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
        s.setValue("LAN", "CN");
    }
    createWindow();
    // Each Chinese text checked below matches the English text another test checks for the same
    // step.
    QCOMPARE(debugText(), QStringLiteral("开始调试"));

    setPorts({QStringLiteral("/dev/no-such-tty")});
    click("pushButtonDebug");
    QCOMPARE(msg()->text(), QStringLiteral("串口打开失败"));

    PtyPair pty;
    QVERIFY(pty.isValid());
    setPorts({pty.slavePath()});
    click("pushButtonDebug");
    QCOMPARE(debugText(), QStringLiteral("停止调试"));
    QCOMPARE(msg()->text(), QStringLiteral("正在下载参数..."));

    deviceAnswered();
    // Created before the click so the confirmation box is answered and its text recorded.
    BoxAnswerer answerer(Answer::Yes);
    click("pushButtonGyroCalib");
    QCOMPARE(answerer.text, QStringLiteral("确认执行操作？"));
    QCOMPARE(msg()->text(), QStringLiteral("正在校准陀螺仪..."));

    pty.closeMaster();
    // Closing the master gives the transmit error message in Chinese, and the button returns to
    // its start text.
    QTRY_COMPARE_WITH_TIMEOUT(msg()->text(), QStringLiteral("串口传输错误"), 5000);
    QCOMPARE(debugText(), QStringLiteral("开始调试"));
}

QTEST_MAIN(tst_Connection)

#include "tst_connection.moc"
