// The frame decoder: what an accepted device frame changes in the window.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

#include "device/frame.h"
#include "device/livevalues.h"

#include "ui/combobox.h"
#include "ui/doublespinbox.h"

#include <QCheckBox>

namespace {

// One set for the whole program, kept across connections.
int lastDeviceVariant = -1;
// Live frames received since the labels and model were last redrawn; stays within 0..4.
int liveFrameCount = 0;
// Set while live frames report a running calibration, so the progress bar is cleared once, on the
// first frame after it stops.
bool calibrationActive = false;

struct ResultMessage
{
    const char *success;
    const char *failure;
};

// Indexed by the command code 1..8.
const ResultMessage resultMessages[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Save Parameter To Flash Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Save Parameter To Flash Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Accelerometer Calibration Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Accelerometer Calibration Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Gyroscope Calibration Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Gyroscope Calibration Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Magnetometer Calibration Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Magnetometer Calibration Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Heading Calibration Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Heading Calibration Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Calibration Resets Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Calibration Resets Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Ahrs Reset To Zero Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Ahrs Reset To Zero Failed")},
    {QT_TRANSLATE_NOOP("MainWindow", "Calibration Quited Successful"),
     QT_TRANSLATE_NOOP("MainWindow", "Calibration Quited Failed")},
};

// States 1 to 3 mean a calibration is under way.
bool calibrationRunning(quint8 state)
{
    return state >= 1 && state <= 3;
}

} // namespace

// Reads the bytes in place as a DeviceFrame, so frame must hold 64 bytes; the result byte is
// handled before the type check.
void MainWindow::parseFrame(const uchar *frame)
{
    const auto &device = *reinterpret_cast<const DeviceFrame *>(frame);

    // Any result ends whatever command is pending, whatever the frame's type.
    if (isCommandResult(device.result)) {
        // The code without the failure bit picks the entry: 0x83 gives 0x03, index 2, the
        // gyroscope texts, and failed is true.
        const ResultMessage &m = resultMessages[(device.result & ~CommandResultFailedBit) - 1];
        const bool failed = device.result & CommandResultFailedBit;
        setCommandButtonsEnabled(true, false);
        commandCode = 0;
        // Level 1 marks the failure text, 0 the success text.
        showMessage(tr(failed ? m.failure : m.success), failed ? 1 : 0);
    }

    // Frames of another type than the awaited one stop here, after their result was shown.
    if (device.frameType != frameType)
        return;

    switch (FrameType(device.frameType)) {
    case FrameType::LiveData: {
        const LivePayload &live = device.live;
        showHardwareError(live.hardwareErrors);
        showVersion(live.deviceVariant, live.firmwareVersion);
        // lastDeviceVariant starts at -1, which no byte equals, so the first live frame always
        // sets the visibility; later ones only on a change.
        if (live.deviceVariant != lastDeviceVariant) {
            lastDeviceVariant = live.deviceVariant;
            setParameterUiVisible(live.deviceVariant != 0, false);
        }
        showCalibrationError(live.calibrationError);
        if (calibrationRunning(live.calibrationState)) {
            calibrationActive = true;
            // The second argument becomes 1 once progress reaches 100.
            setProgress(live.calibrationProgress, live.calibrationProgress > 99 ? 1 : 0);
        } else if (calibrationActive) {
            calibrationActive = false;
            setProgress(0, 0);
        }

        const LiveValues values = liveValuesOf(live);
        updateChart(chartSamplesOf(values).data());

        // Labels and the model are redrawn on every fifth live frame only.
        const int n = liveFrameCount + 1;
        // n reaches 5 on the fifth frame after a redraw; only then are labels and model redrawn
        // and the count reset.
        if (n > 4) {
            liveFrameCount = 0;
            updateModelView(values.angle);
            // Must stay in the order liveLabelTextsOf produces its texts; entry i receives text i.
            QLabel *const labels[LiveLabelCount] = {
                ui->labelGbcMode, ui->labelGbcSens,  ui->labelImuTemp,  ui->labelBatVolt,
                ui->labelSenAccX, ui->labelSenAccY,  ui->labelSenAccZ,  ui->labelSenGyrX,
                ui->labelSenGyrY, ui->labelSenGyrZ,  ui->labelSenMagX,  ui->labelSenMagY,
                ui->labelSenMagZ, ui->labelUsrAnglX, ui->labelUsrAnglY, ui->labelUsrAnglZ,
                ui->labelSenAccM, ui->labelSenGyrM,  ui->labelSenMagM,
            };
            const auto texts = liveLabelTextsOf(values);
            for (int i = 0; i < LiveLabelCount; ++i)
                labels[i]->setText(texts[std::size_t(i)]);
        } else {
            liveFrameCount = n;
        }
        frameType = quint8(FrameType::LiveData);
        break;
    }
    case FrameType::ParamDownload: {
        // The buttons are still disabled while the widgets change, so their change signals
        // request no upload.
        const ParamPayload &param = device.param;
        // Each loop stops at the shorter of the widget list and the payload row count, so neither
        // is indexed past its end.
        for (int i = 0; i < revsList.size() && i < ParamRowCount; ++i)
            revsList.at(i).second->setCheckState(param.revs[i] != 0 ? Qt::Checked : Qt::Unchecked);
        for (int i = 0; i < chanList.size() && i < ParamRowCount; ++i)
            chanList.at(i).second->setCurrentIndex(param.chan[i]);
        // The byte holds the scale times ten: 25 shows as 2.5.
        for (int i = 0; i < scalList.size() && i < ParamRowCount; ++i)
            scalList.at(i).second->setValue(param.scal[i] * 0.1);
        // The little-endian field is read as signed: bytes 0x9C, 0xFF give -100.
        for (int i = 0; i < zeroList.size() && i < ParamRowCount; ++i)
            zeroList.at(i).second->setValue(double(qint16(param.zero[i])));
        if (!protList.isEmpty())
            protList.first().second->setCurrentIndex(param.prot);
        setCommandButtonsEnabled(true, false);
        showMessage(tr("Parameter Download Successful"), 0);
        // Back to live data, so that the following live frames are processed again.
        frameType = quint8(FrameType::LiveData);
        break;
    }
    // Nothing of the payload is read; the reply only confirms the upload.
    case FrameType::ParamUpload:
        setCommandButtonsEnabled(true, false);
        showMessage(tr("Parameter Upload Successful"), 0);
        frameType = quint8(FrameType::LiveData);
        break;
    case FrameType::None:
        break;
    }
}
