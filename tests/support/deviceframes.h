#pragma once

// Frames as the device and the tool put them on the wire, built by the tests from the byte
// tables of the frame format with a bit-by-bit CRC of their own, never with the program's code.

#include <QByteArray>
#include <QtGlobal>

namespace wire {

constexpr quint8 LiveData = 0x21;
constexpr quint8 ParamDownload = 0x11;
constexpr quint8 ParamUpload = 0x01;

// CRC-16/XMODEM one bit at a time: polynomial 0x1021, initial 0, no reflection, no final XOR.
quint16 crc16(const QByteArray &bytes);

// bytes followed by their CRC, high byte first.
QByteArray withCrc(const QByteArray &bytes);

// Live data fields, raw as the device sends them (offsets 6..41).
struct LiveFields
{
    quint8 firmwareVersion = 0;
    quint8 deviceVariant = 0;
    quint8 hardwareErrors = 0;
    quint8 mode = 0;
    qint8 sens = 0;
    quint8 calibrationState = 0;
    quint8 calibrationProgress = 0;
    quint8 calibrationError = 0;
    qint16 imuTemp = 0;
    qint16 batVolt = 0;
    qint16 acc[3] = {};
    qint16 gyr[3] = {};
    qint16 mag[3] = {};
    qint16 angle[3] = {};
};

// Parameter fields, raw (offsets 6..31), one element per row ROLL, PITCH, YAW, MODE, SENS.
struct ParamFields
{
    quint8 revs[5] = {};
    quint8 chan[5] = {};
    quint8 scal[5] = {10, 10, 10, 10, 10};
    qint16 zero[5] = {};
    quint8 prot = 0;

    bool operator==(const ParamFields &other) const;
};

// The 56 payload bytes (offsets 6..61), unused bytes 0.
QByteArray livePayload(const LiveFields &fields);
QByteArray paramPayload(const ParamFields &fields);
ParamFields paramFieldsOf(const QByteArray &frame);

// A 64-byte device frame: 8E A7 40 version, result, type, payload padded to 56 bytes, CRC.
QByteArray deviceFrame(quint8 result, quint8 type, const QByteArray &payload = QByteArray(),
                       quint8 version = 0x01);

// A 64-byte host frame as the tool must send it.
QByteArray hostFrame(quint8 command, quint8 type, const QByteArray &payload = QByteArray());

} // namespace wire
