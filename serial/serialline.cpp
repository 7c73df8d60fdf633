/*
 * Configures serial ports one way for every caller and sorts port errors into those that end the
 * port's use and those that are harmless.
 */
#include "serial/serialline.h"

#include <QString>

namespace SerialLine {

void configure(QSerialPort &port, const QString &portName, qint32 baudRate)
{
    port.setPortName(portName);
    port.setBaudRate(baudRate, QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

bool isFatalError(QSerialPort::SerialPortError error)
{
    // By name: Qt 6 dropped some enumerators and renumbered the others.
    switch (error) {
    case QSerialPort::PermissionError:
    case QSerialPort::WriteError:
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::UnknownError:
        return true;
    // Every other error returns false, NoError and TimeoutError among them, so a caller keeps
    // using the port.
    default:
        return false;
    }
}

} // namespace SerialLine
