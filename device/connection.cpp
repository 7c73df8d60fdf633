// The device connection: port list, Start/Stop Debug, the command buttons and the two
// parameter requests.

#include "ui/mainwindow.h"

#include "device/frame.h"
#include "serial/serialline.h"
#include "serial/serialportthread.h"
#include "ui_mainwindow.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSignalBlocker>

namespace {
// The settings key that holds the chosen port name. refreshPortList reads it and the port box
// writes it.
const QString PortKey = QStringLiteral("COM");
// Handed to the worker's open together with the baud rate.
constexpr int32_t SendIntervalMs = 10;
} // namespace

// settings must already exist, because refreshPortList reads and writes it here.
void MainWindow::setupSerialPort()
{
    serial = new SerialPortThread(this);
    refreshPortList();

    // The port list is rebuilt each time the drop-down opens, so ports plugged in later show up.
    connect(ui->comboBoxCom, &ComboBox::dropDwon, this, [this] { refreshPortList(); });
    // Picking another port saves it and ends any running session. The user has to press Start
    // Debug again.
    connect(ui->comboBoxCom, &QComboBox::currentIndexChanged, this, [this](int) {
        settings->setValue(PortKey, ui->comboBoxCom->currentText());
        closeSerialPort();
    });

    startDebugText = tr("Start Debug");
    stopDebugText = tr("Stop Debug");
    ui->pushButtonDebug->setText(startDebugText);

    connect(ui->pushButtonDebug, &QPushButton::clicked, this, [this] {
        // The button's text is the connection state.
        if (ui->pushButtonDebug->text() == startDebugText)
            openSerialPort();
        else
            closeSerialPort();
    });
    connect(ui->pushButtonUploadParam, &QPushButton::clicked, this, [this] { uploadParameters(); });
    connect(ui->pushButtonDownloadParam, &QPushButton::clicked, this,
            [this] { downloadParameters(); });

    // Each entry ties a button to the code it stores in commandCode and to its status text.
    // Entries with confirm set ask the user first.
    struct Command
    {
        QPushButton *button;
        DeviceCommand code;
        bool confirm;
        const char *text;
    };
    const Command commands[] = {
        {ui->pushButtonSaveFlash, DeviceCommand::SaveFlash, false,
         QT_TR_NOOP("Saving Parameter To Flash ...")},
        {ui->pushButtonAcceCalib, DeviceCommand::AcceCalib, true,
         QT_TR_NOOP("Calibrating Accelerometer ...")},
        {ui->pushButtonGyroCalib, DeviceCommand::GyroCalib, true,
         QT_TR_NOOP("Calibrating Gyroscope ...")},
        {ui->pushButtonMagnCalib, DeviceCommand::MagnCalib, true,
         QT_TR_NOOP("Calibrating Magnetometer ...")},
        {ui->pushButtonHeadCalib, DeviceCommand::HeadCalib, true,
         QT_TR_NOOP("Calibrating Heading ...")},
        {ui->pushButtonCaliReset, DeviceCommand::CaliReset, true,
         QT_TR_NOOP("Resetting Calibration ...")},
        {ui->pushButtonAhrsGzero, DeviceCommand::AhrsGzero, false,
         QT_TR_NOOP("Ahrs Reset To Zero ...")},
        {ui->pushButtonQuitCalib, DeviceCommand::QuitCalib, false,
         QT_TR_NOOP("Quiting Calibration ...")},
    };
    for (const Command &c : commands) {
        // c is captured by value because the commands array is gone once this function returns.
        connect(c.button, &QPushButton::clicked, this, [this, c] {
            if (c.confirm && !confirmExecution())
                return;
            // Quit Calib must not stay usable once it is itself the pending command.
            setCommandButtonsEnabled(false, c.code == DeviceCommand::QuitCalib);
            commandCode = quint8(c.code);
            showMessage(tr(c.text), 0);
        });
    }

    connect(serial, &SerialPortThread::errorOccurred, this, [this] {
        // The worker reports at most once per opening, but a report may still be queued
        // when the port has already been closed.
        if (!serial->isOpen())
            return;
        // The port is closed before the message is shown, so the error text is not overwritten by
        // the empty message that closeSerialPort shows.
        closeSerialPort();
        showMessage(tr("Serial Port Transmit Error"), 1);
    });
    connect(serial, &SerialPortThread::requestUpdateSendData, this,
            &MainWindow::onRequestUpdateSendData);
    connect(serial, &SerialPortThread::dataReceived, this, &MainWindow::onDataReceived);
}

void MainWindow::refreshPortList()
{
    // Without the blocker, clear and addItem would fire currentIndexChanged, which would overwrite
    // the saved port and close the connection.
    const QSignalBlocker blocker(ui->comboBoxCom);
    ui->comboBoxCom->clear();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        ui->comboBoxCom->addItem(info.portName());

    const int i = ui->comboBoxCom->findText(settings->value(PortKey, QString()).toString());
    if (i >= 0)
        ui->comboBoxCom->setCurrentIndex(i);
    settings->setValue(PortKey, ui->comboBoxCom->currentText());
}

void MainWindow::openSerialPort()
{
    if (!serial)
        return;
    // On success, a parameter download is queued first and any command chosen earlier is cleared.
    // The button text then switches, and the Debug handler reads that text as the connection
    // state.
    if (serial->open(ui->comboBoxCom->currentText(), SerialLine::BaudRate, SendIntervalMs)) {
        downloadParameters();
        commandCode = 0;
        ui->pushButtonDebug->setText(stopDebugText);
    } else {
        showMessage(tr("Serial Port Open Failed"), 1);
    }
}

void MainWindow::closeSerialPort()
{
    if (!serial)
        return;
    // This also runs when the port box changes while nothing is open.
    serial->close();
    setCommandButtonsEnabled(false, true);
    showMessage(tr(""), 0);
    ui->pushButtonDebug->setText(startDebugText);
}

// When enabled is true, Quit Calib is always enabled. When it is false and alsoQuit is false, Quit
// Calib keeps its state, so a running calibration can still be quit.
void MainWindow::setCommandButtonsEnabled(bool enabled, bool alsoQuit)
{
    QPushButton *const buttons[] = {
        ui->pushButtonUploadParam, ui->pushButtonDownloadParam, ui->pushButtonSaveFlash,
        ui->pushButtonAcceCalib,   ui->pushButtonGyroCalib,     ui->pushButtonMagnCalib,
        ui->pushButtonHeadCalib,   ui->pushButtonCaliReset,     ui->pushButtonAhrsGzero,
    };
    for (QPushButton *button : buttons)
        button->setEnabled(enabled);
    if (enabled)
        ui->pushButtonQuitCalib->setEnabled(true);
    else if (alsoQuit)
        ui->pushButtonQuitCalib->setEnabled(false);
}

void MainWindow::setParameterUiVisible(bool visible, bool hideCaliReset)
{
    QWidget *const buttons[] = {
        ui->pushButtonSaveFlash,   ui->pushButtonOpenParam,     ui->pushButtonSaveParam,
        ui->pushButtonUploadParam, ui->pushButtonDownloadParam,
    };
    for (QWidget *w : buttons)
        w->setVisible(visible);
    // This only hides the button. Showing it again is left to Ctrl+F1 in keyPressEvent.
    if (hideCaliReset)
        ui->pushButtonCaliReset->hide();
    ui->comboBoxProt->setVisible(visible);
    for (int i = 0; i < ui->gridLayoutParam->count(); ++i) {
        if (QWidget *w = ui->gridLayoutParam->itemAt(i)->widget())
            w->setVisible(visible);
    }
}

void MainWindow::uploadParameters()
{
    // Parameter edits arrive here too: they become a request only while the device is
    // connected, idle and showing its parameter controls.
    if (!ui->pushButtonUploadParam->isVisible() || !ui->pushButtonUploadParam->isEnabled())
        return;
    // The other commands are locked while the upload request is pending in frameType.
    setCommandButtonsEnabled(false, true);
    frameType = quint8(FrameType::ParamUpload);
    showMessage(tr("Uploading Parameters ..."), 0);
}

void MainWindow::downloadParameters()
{
    // Unlike upload, there is no visibility check here, so openSerialPort can always request a
    // download.
    setCommandButtonsEnabled(false, true);
    frameType = quint8(FrameType::ParamDownload);
    showMessage(tr("Downloading Parameters ..."), 0);
}

bool MainWindow::confirmExecution()
{
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(this, QString(), tr("Confirm execution ?"),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Cali Reset is a service function: hidden unless toggled in with Ctrl+F1.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_F1)
        ui->pushButtonCaliReset->setVisible(!ui->pushButtonCaliReset->isVisible());
    // The event is passed on so the base class still handles every other key.
    QMainWindow::keyPressEvent(event);
}
