/*
 * Builds and reads the 64-byte frames of the device link: a 62-byte body (two sync bytes, a fixed
 * 0x40, version, code, type and 56 payload bytes) followed by its CRC, high byte first. Device and
 * host frames differ only in sync bytes and version. The payload builders place fields at frame
 * offsets and then drop the first 6 bytes, so they share offsets with paramFieldsOf(), which reads
 * a whole frame.
 */
#include "deviceframes.h"

namespace wire {

namespace {

// Little-endian: -2 becomes FE then FF.
void put16(QByteArray &bytes, int offset, qint16 value)
{
    bytes[offset] = char(quint16(value) & 0xFF);
    bytes[offset + 1] = char(quint16(value) >> 8);
}

QByteArray frame(quint8 sync1, quint8 sync2, quint8 version, quint8 code, quint8 type,
                 const QByteArray &payload)
{
    QByteArray bytes(62, '\0');
    bytes[0] = char(sync1);
    bytes[1] = char(sync2);
    bytes[2] = char(0x40);
    bytes[3] = char(version);
    bytes[4] = char(code);
    bytes[5] = char(type);
    // Longer payloads are cut to 56 bytes; shorter ones leave zero padding.
    bytes.replace(6, qMin<qsizetype>(payload.size(), 56), payload.left(56));
    return withCrc(bytes);
}

} // namespace

// Most significant bit first, polynomial 0x1021, start 0, no final inversion; that is why a body
// with its CRC appended high byte first sums to 0.
quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray withCrc(const QByteArray &bytes)
{
    const quint16 crc = crc16(bytes);
    return bytes + QByteArray(1, char(crc >> 8)) + QByteArray(1, char(crc & 0xFF));
}

// Compares all five entries of the four arrays, then prot.
bool ParamFields::operator==(const ParamFields &o) const
{
    for (int i = 0; i < 5; ++i) {
        if (revs[i] != o.revs[i] || chan[i] != o.chan[i] || scal[i] != o.scal[i] ||
            zero[i] != o.zero[i])
            return false;
    }
    return prot == o.prot;
}

QByteArray livePayload(const LiveFields &f)
{
    // Built at frame offsets, then cut to the payload.
    QByteArray bytes(62, '\0');
    bytes[6] = char(f.firmwareVersion);
    bytes[7] = char(f.deviceVariant);
    bytes[8] = char(f.hardwareErrors);
    bytes[9] = char(f.mode);
    bytes[10] = char(f.sens);
    bytes[11] = char(f.calibrationState);
    bytes[12] = char(f.calibrationProgress);
    bytes[13] = char(f.calibrationError);
    put16(bytes, 14, f.imuTemp);
    put16(bytes, 16, f.batVolt);
    for (int i = 0; i < 3; ++i) {
        put16(bytes, 18 + 2 * i, f.acc[i]);
        put16(bytes, 24 + 2 * i, f.gyr[i]);
        put16(bytes, 30 + 2 * i, f.mag[i]);
        put16(bytes, 36 + 2 * i, f.angle[i]);
    }
    // Leaves the 56 payload bytes, frame offsets 6 to 61.
    return bytes.mid(6);
}

QByteArray paramPayload(const ParamFields &f)
{
    QByteArray bytes(62, '\0');
    for (int i = 0; i < 5; ++i) {
        bytes[6 + i] = char(f.revs[i]);
        bytes[11 + i] = char(f.chan[i]);
        bytes[16 + i] = char(f.scal[i]);
        put16(bytes, 21 + 2 * i, f.zero[i]);
    }
    bytes[31] = char(f.prot);
    return bytes.mid(6);
}

// Takes a whole frame; anything shorter than 32 bytes yields default fields, since prot sits at
// offset 31.
ParamFields paramFieldsOf(const QByteArray &frame)
{
    ParamFields f;
    if (frame.size() < 32)
        return f;
    const auto at = [&](int i) { return quint8(frame.at(i)); };
    for (int i = 0; i < 5; ++i) {
        f.revs[i] = at(6 + i);
        f.chan[i] = at(11 + i);
        f.scal[i] = at(16 + i);
        // Rebuilt little-endian and signed: FE FF gives -2.
        f.zero[i] = qint16(at(21 + 2 * i) | (at(22 + 2 * i) << 8));
    }
    f.prot = at(31);
    return f;
}

QByteArray deviceFrame(quint8 result, quint8 type, const QByteArray &payload, quint8 version)
{
    return frame(0x8E, 0xA7, version, result, type, payload);
}

QByteArray hostFrame(quint8 command, quint8 type, const QByteArray &payload)
{
    return frame(0xE8, 0x7A, 0x01, command, type, payload);
}

} // namespace wire
