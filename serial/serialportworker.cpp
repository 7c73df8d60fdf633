/*
 * Runs the serial port in the serial thread. open configures and opens it and starts a periodic
 * send timer; each tick asks the GUI side for new data and writes the current buffer. Incoming
 * bytes are forwarded as they arrive. Requests other than open and close return false while the
 * port is closed, and a fatal port error is reported once per session, since open and close reset
 * that flag along with the send buffer.
 */
#include "serial/serialportworker.h"

#include "serial/serialline.h"

#include <QTimer>

SerialPortWorker::SerialPortWorker()
    : QObject(nullptr)
{
    timer = new QTimer(this);
    serialPort = new QSerialPort(this);
    connect(serialPort, &QSerialPort::errorOccurred, this, &SerialPortWorker::onErrorOccurred);
    connect(serialPort, &QSerialPort::readyRead, this, &SerialPortWorker::onReadyRead);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &SerialPortWorker::onSendTimer);
}

bool SerialPortWorker::open(const QString &portName, int32_t baudRate, int32_t msec)
{
    // Cleared first, so a buffer from the previous session is never written to the new port.
    sendData.clear();
    errorReported = false;
    SerialLine::configure(*serialPort, portName, baudRate);
    const bool opened = serialPort->open(QIODevice::ReadWrite);
    if (opened)
        timer->start(msec);
    return opened;
}

bool SerialPortWorker::close()
{
    if (serialPort->isOpen()) {
        serialPort->close();
        timer->stop();
    }
    sendData.clear();
    errorReported = false;
    return true;
}

bool SerialPortWorker::isOpen()
{
    return serialPort->isOpen();
}

bool SerialPortWorker::setDTR(bool set)
{
    return serialPort->isOpen() && serialPort->setDataTerminalReady(set);
}

bool SerialPortWorker::setRTS(bool set)
{
    return serialPort->isOpen() && serialPort->setRequestToSend(set);
}

bool SerialPortWorker::setInterval(int32_t msec)
{
    if (!serialPort->isOpen())
        return false;
    timer->setInterval(msec);
    return true;
}

bool SerialPortWorker::updateSendData(const QByteArray &dataArray)
{
    if (!serialPort->isOpen())
        return false;
    sendData = dataArray;
    return true;
}

void SerialPortWorker::onErrorOccurred(QSerialPort::SerialPortError error)
{
    // A closed port, an error already reported and harmless errors such as wait time-outs produce
    // no signal.
    if (!serialPort->isOpen() || errorReported || !SerialLine::isFatalError(error))
        return;
    errorReported = true;
    emit errorOccurred();
}

void SerialPortWorker::onSendTimer()
{
    if (!serialPort->isOpen())
        return;
    // The answer arrives later from the GUI thread, so this tick still sends the last buffer.
    emit requestUpdateSendData();
    if (!sendData.isEmpty())
        serialPort->write(sendData);
}

void SerialPortWorker::onReadyRead()
{
    if (!serialPort->isOpen())
        return;
    emit dataReceived(serialPort->readAll());
}
