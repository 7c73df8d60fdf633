#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <cstdint>

class QTimer;

// Owns the serial port and the send timer; lives in the serial thread, where all of its
// slots and handlers run. Reached only through SerialPortThread.
class SerialPortWorker : public QObject
{
    Q_OBJECT

public:
    SerialPortWorker();

signals:
    void errorOccurred();
    void requestUpdateSendData();
    void dataReceived(const QByteArray &dataArray);

public slots:
    bool open(const QString &portName, int32_t baudRate, int32_t msec);
    bool close();
    bool isOpen();
    bool setDTR(bool set);
    bool setRTS(bool set);
    bool setInterval(int32_t msec);
    bool updateSendData(const QByteArray &dataArray);

private:
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void onSendTimer();
    void onReadyRead();

    QByteArray sendData;
    QTimer *timer = nullptr;
    QSerialPort *serialPort = nullptr;
    // A port whose far end has gone keeps failing on every read and write until it is
    // closed; the GUI side needs to hear of that once, not for every failed call.
    bool errorReported = false;
};
