#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <cstdint>

// The GUI thread's handle on the serial link. Its interface is signals only: the request
// signals block until the worker in the serial thread has answered them, so they must never
// be emitted from that thread; the notifications arrive queued in the GUI thread.
class SerialPortThread : public QThread
{
    Q_OBJECT

public:
    explicit SerialPortThread(QObject *parent = nullptr);
    ~SerialPortThread() override;

signals:
    bool open(const QString &portName, int32_t baudRate, int32_t msec);
    bool close();
    bool isOpen();
    bool setDTR(bool set);
    bool setRTS(bool set);
    bool setInterval(int32_t msec);
    bool updateSendData(const QByteArray &dataArray);
    void errorOccurred();
    void requestUpdateSendData();
    void dataReceived(const QByteArray &dataArray);
};
