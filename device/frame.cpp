/*
 * Computes CRC-16/XMODEM a nibble at a time from a 16-entry table and stores it in a frame's last
 * two bytes.
 */
#include "frame.h"

const std::array<quint16, 16> crcNibbleTable = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
};

quint16 crc16Xmodem(const quint8 *data, std::size_t length)
{
    quint16 crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const quint8 b = data[i];
        // High nibble first: the top four CRC bits XORed with the nibble select the entry applied
        // after the shift.
        crc = quint16(crc << 4) ^ crcNibbleTable[(crc >> 12) ^ (b >> 4)];
        crc = quint16(crc << 4) ^ crcNibbleTable[(crc >> 12) ^ (b & 0x0F)];
    }
    return crc;
}

void storeFrameCrc(quint8 *frame)
{
    const quint16 crc = crc16Xmodem(frame, FrameSize - 2);
    frame[FrameSize - 2] = quint8(crc >> 8);
    frame[FrameSize - 1] = quint8(crc & 0xFF);
}
