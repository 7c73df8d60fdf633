// The status row: message line, progress bar and the hardware, calibration and version
// indicators.

#include "ui/mainwindow.h"

#include "ui/progressbar.h"
#include "ui_mainwindow.h"

#include <QStyle>

namespace {

const char StateProperty[] = "state";

// The style sheet marks alerts (and a finished bar) with state "1"; "normal" removes it.
QVariant stateValue(bool alert)
{
    return alert ? QVariant(QString::fromLatin1("1")) : QVariant();
}

// The bits of the device's hardware-error byte.
enum class HwErrorFlag : quint8 {
    Crys = 0x01,
    Para = 0x02,
    Simu = 0x04,
    Smag = 0x08,
    Batv = 0x10,
    Led6 = 0x20,
    Led7 = 0x40,
    Led8 = 0x80,
};

// One tool-tip line per flag, bit 0 first; each ends in a newline.
const struct
{
    HwErrorFlag flag;
    const char *line;
} HwErrorLines[] = {
    {HwErrorFlag::Crys, "CRYS[LED1]\n"}, {HwErrorFlag::Para, "PARA[LED2]\n"},
    {HwErrorFlag::Simu, "SIMU[LED3]\n"}, {HwErrorFlag::Smag, "SMAG[LED4]\n"},
    {HwErrorFlag::Batv, "BATV[LED5]\n"}, {HwErrorFlag::Led6, "XXXX[LED6]\n"},
    {HwErrorFlag::Led7, "XXXX[LED7]\n"}, {HwErrorFlag::Led8, "XXXX[LED8]\n"},
};

QString calibrationErrorText(uchar percent)
{
    return QString::asprintf("C:%d%%", int(percent));
}

QString versionText(uchar variant, uchar version)
{
    return QString::asprintf("V%c:%d.%d", variant == 0 ? 'A' : 'B', version / 10, version % 10);
}

} // namespace

void MainWindow::showMessage(const QString &text, int error)
{
    setStyleProperty(ui->labelMsg, StateProperty, stateValue(error == 1));
    ui->labelMsg->setText(text);
}

void MainWindow::setProgress(int percent, int done)
{
    setStyleProperty(ui->labelProg, StateProperty, stateValue(done == 1));
    ui->labelProg->setValue(percent);
}

void MainWindow::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    const QVariant old = widget->property(name);
    widget->setProperty(name, value);
    // Repolishing re-evaluates the style sheet's property selectors; it is costly and the
    // indicators are rewritten on every live frame, so only a real change pays for it.
    if (value != old) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

void MainWindow::showHardwareError(uchar flags)
{
    QString tip;
    QVariant state;
    if (flags != 0) {
        state = stateValue(true);
        for (const auto &entry : HwErrorLines) {
            if (flags & quint8(entry.flag))
                tip += QLatin1String(entry.line);
        }
        tip.chop(1);
    }
    setStyleProperty(ui->labelHwErr, StateProperty, state);
    ui->labelHwErr->setToolTip(tip);
    ui->labelHwErr->setText(QString::asprintf("E:0x%02X", unsigned(flags)));
}

void MainWindow::showCalibrationError(uchar percent)
{
    ui->labelCalErr->setText(calibrationErrorText(percent));
}

void MainWindow::showVersion(uchar variant, uchar version)
{
    ui->labelVersion->setText(versionText(variant, version));
}

void MainWindow::initStatusWidgets()
{
    showMessage(QString(), 0);
    setProgress(0, 0);
    showHardwareError(0);
    ui->labelCalErr->setText(calibrationErrorText(0));
    ui->labelVersion->setText(versionText(0, 0));
}
