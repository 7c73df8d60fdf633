#pragma once

// The serial line of the device, in its protocol and in its loader alike: the live connection
// and the firmware upgrade set their ports up with the same code. No widget header here.

#include <QSerialPort>

class QString;

namespace SerialLine {

constexpr qint32 BaudRate = 115200;

// Names the port and sets 8 data bits, no parity, one stop bit and no flow control at the
// rate in both directions. The port is not opened.
void configure(QSerialPort &port, const QString &portName, qint32 baudRate = BaudRate);

// Errors after which the port is of no further use. Everything else, the time-outs of blocking
// waits and the missing modem lines of a pseudo-terminal included, is harmless.
bool isFatalError(QSerialPort::SerialPortError error);

} // namespace SerialLine
