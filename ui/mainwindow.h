#pragma once

#include <QFileDialog>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QCheckBox;
class QKeyEvent;
class QSettings;
class ComboBox;
class DoubleSpinBox;
class OrvanIap;
class SerialPortThread;

namespace Ui {
class MainWindow;
}

// The program's only window. It owns the form, the settings, the serial transport and the
// firmware-upgrade thread; its member functions are spread over the folders of their roles.
// GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Attitude angles X, Y, Z in degrees; turns the model of the 3D view.
    void updateModelView(const double angles[3]);
    // One sample per chart series, in series order.
    void updateChart(const double *values);

    // Status display (device/statusdisplay.cpp).
    void showMessage(const QString &text, int error);
    void setProgress(int percent, int done);
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
    void showHardwareError(uchar flags);
    void showCalibrationError(uchar percent);
    void showVersion(uchar variant, uchar version);

    // Connection and device commands (device/connection.cpp).
    void openSerialPort();
    void closeSerialPort();
    void setCommandButtonsEnabled(bool enabled, bool alsoQuit);
    void setParameterUiVisible(bool visible, bool hideCaliReset);
    void uploadParameters();
    void downloadParameters();

    // Parameter model and files (device/parameters.cpp).
    bool loadParameterFile(const QString &path);
    bool saveParameterFile(const QString &path);
    QString getFilePath(QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                        const QString &selectFile, const QString &suffix);

    // Frame decoder (device/framedecoder.cpp): one accepted 64-byte device frame.
    void parseFrame(const uchar *frame);

    // Firmware upgrade controls (iap/firmwarecontrols.cpp).
    void startFirmwareUpgrade();
    void stopFirmwareUpgrade();

protected slots:
    void chartMarkerClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Tests reach the request state and the private steps through this probe.
    friend struct MainWindowProbe;

    void scheduleStartupResize();
    void loadStyleSheet();
    void setupLanguage();
    void initStatusWidgets();
    void setupToolTips();
    void setupParameterWidgets();
    void setupModelView();
    void setupChart();
    void setupFirmwareUpgrade();
    void setupSerialPort();

    void refreshPortList();
    bool confirmExecution();

    // Receive framing and send cycle (device/sendcycle.cpp).
    void onDataReceived(const QByteArray &dataArray);
    void onRequestUpdateSendData();
    void buildFrame(uchar *frame);

    Ui::MainWindow *ui;
    QSettings *settings;
    QString lastParamFile;
    QVector<QPair<QString, ComboBox *>> protList;
    QVector<QPair<QString, QCheckBox *>> revsList;
    QVector<QPair<QString, ComboBox *>> chanList;
    QVector<QPair<QString, DoubleSpinBox *>> scalList;
    QVector<QPair<QString, DoubleSpinBox *>> zeroList;
    QString firmwareFile;
    OrvanIap *iap;
    QString startDebugText;
    QString stopDebugText;
    quint8 commandCode;
    quint8 frameType;
    SerialPortThread *serial;
};
