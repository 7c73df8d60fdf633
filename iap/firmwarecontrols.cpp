// The firmware controls: Open, Upgrade / Cancel and the loader thread's reports.

#include "iap/orvaniap.h"
#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

namespace {
// The only loader this window drives; id 0 selects a firmware upgrade.
constexpr int UpgradeDeviceType = 30;
constexpr uint FirmwareModeId = 0;
} // namespace

void MainWindow::setupFirmwareUpgrade()
{
    iap = new OrvanIap(this);
    ui->pushButtonUpgradeFirmware->setEnabled(false);

    // Emitted in the upgrade thread: queued here, in the order sent.
    connect(iap, &OrvanIap::message, this, [this](IapMsg_t msg) {
        const bool firmware = msg.mode == 1;
        switch (IapStatus(msg.status)) {
        case IapStatus::Progress:
            setProgress(msg.percent, 0);
            break;
        case IapStatus::Started:
            showMessage(firmware ? tr("Firmware Upgrade Running ...")
                                 : tr("Setup Device ID Running ..."),
                        0);
            break;
        case IapStatus::Success:
            showMessage(
                firmware ? tr("Firmware Upgrade Successful") : tr("Setup Device ID Successful"), 0);
            stopFirmwareUpgrade();
            break;
        default:
            showMessage((firmware ? tr("Firmware Upgrade Failed") : tr("Setup Device ID Failed")) +
                            QString::asprintf(" [%d]", msg.status),
                        1);
            // A report that arrives after Cancel finds the thread ended already.
            stopFirmwareUpgrade();
            break;
        }
    });

    connect(ui->pushButtonOpenFirmware, &QPushButton::clicked, this, [this] {
        const QString path = getFilePath(QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                                         QString(), QStringLiteral("pjyd"));
        if (path.isEmpty())
            return;
        // A running upgrade keeps the file it started with.
        firmwareFile = path;
        ui->pushButtonUpgradeFirmware->setEnabled(true);
        showMessage(tr("Firmware Opened Successful"), 0);
    });

    connect(ui->pushButtonUpgradeFirmware, &QPushButton::clicked, this, [this] {
        if (!iap)
            return;
        if (iap->isRunning()) {
            stopFirmwareUpgrade();
        } else if (!firmwareFile.isEmpty()) {
            // The loader needs the port the device connection holds.
            closeSerialPort();
            startFirmwareUpgrade();
        }
    });
}

void MainWindow::startFirmwareUpgrade()
{
    setProgress(0, 0);
    ui->labelVersion->setText(QString::asprintf("V%c:%d.%d", 'A', 0, 0));
    iap->startIap(UpgradeDeviceType, FirmwareModeId, ui->comboBoxCom->currentText(), firmwareFile);
    ui->pushButtonDebug->setEnabled(false);
    ui->pushButtonUpgradeFirmware->setText(tr("Cancel"));
}

void MainWindow::stopFirmwareUpgrade()
{
    setProgress(0, 0);
    // Blocks until the upgrade thread has ended: up to about a second mid-exchange.
    iap->stopIap();
    ui->pushButtonDebug->setEnabled(true);
    ui->pushButtonUpgradeFirmware->setText(tr("Upgrade"));
}
