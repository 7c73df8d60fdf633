#pragma once

// What the fuzz targets share: a failed expectation is a crash libFuzzer keeps the input of,
// and a CRC computed bit by bit, independent of the table-driven code under test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
inline std::uint16_t crcBitwise(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= std::uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}
