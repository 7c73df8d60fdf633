#pragma once

#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QVector>

class QCheckBox;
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

protected slots:
    void chartMarkerClicked();

private:
    void scheduleStartupResize();
    void loadStyleSheet();
    void setupLanguage();
    void setupToolTips();
    void setupModelView();
    void setupChart();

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
