#pragma once

// Byte layout of the 64-byte frames exchanged with the device, their codes and the checksum.
// Protocol code only: no widget header may be included here.

#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int FrameSize = 64;
constexpr int FramePayloadSize = 56;
constexpr int ParamRowCount = 5;

constexpr quint8 HostSync1 = 0xE8;
constexpr quint8 HostSync2 = 0x7A;
constexpr quint8 DeviceSync1 = 0x8E;
constexpr quint8 DeviceSync2 = 0xA7;
constexpr quint8 FrameLength = 0x40;
constexpr quint8 FrameVersion = 0x01;

// Byte 5 of both frames.
enum class FrameType : quint8 {
    None = 0x00,
    ParamUpload = 0x01,
    ParamDownload = 0x11,
    LiveData = 0x21,
};

// Byte 4 of a host frame.
enum class DeviceCommand : quint8 {
    None = 0,
    SaveFlash = 1,
    AcceCalib = 2,
    GyroCalib = 3,
    MagnCalib = 4,
    HeadCalib = 5,
    CaliReset = 6,
    AhrsGzero = 7,
    QuitCalib = 8,
};

// Byte 4 of a device frame: the command code on success, with 0x80 set on failure. Any other
// value reports no result.
enum class CommandResult : quint8 {
    None = 0x00,
    SaveFlashOk = 0x01,
    AcceCalibOk = 0x02,
    GyroCalibOk = 0x03,
    MagnCalibOk = 0x04,
    HeadCalibOk = 0x05,
    CaliResetOk = 0x06,
    AhrsGzeroOk = 0x07,
    QuitCalibOk = 0x08,
    SaveFlashFailed = 0x81,
    AcceCalibFailed = 0x82,
    GyroCalibFailed = 0x83,
    MagnCalibFailed = 0x84,
    HeadCalibFailed = 0x85,
    CaliResetFailed = 0x86,
    AhrsGzeroFailed = 0x87,
    QuitCalibFailed = 0x88,
};

constexpr quint8 CommandResultFailedBit = 0x80;

// True for the sixteen codes that report the outcome of a command.
constexpr bool isCommandResult(quint8 code)
{
    const quint8 command = code & quint8(~CommandResultFailedBit);
    return command >= 0x01 && command <= 0x08;
}

// Index of every per-row array; rows titled ROLL, PITCH, YAW, MODE, SENS.
enum ParamRow : int {
    Roll = 0,
    Ptch = 1,
    Head = 2,
    Mode = 3,
    Sens = 4,
};

// Index of ParamPayload::prot.
enum class OutputProtocol : quint8 {
    R47Gimbal = 0,
    PwmGimbal = 1,
    PpmModule = 2,
};

// The frame has no alignment: 16-bit fields start at odd offsets. Multi-byte payload fields
// are little-endian whatever the host; only the CRC is stored high byte first.
#pragma pack(push, 1)

struct LivePayload
{
    quint8 firmwareVersion; // major * 10 + minor
    quint8 deviceVariant;   // 0 = variant A, anything else = variant B
    quint8 hardwareErrors;  // eight error bits
    quint8 mode;
    qint8 sens;                 // fifteenths
    quint8 calibrationState;    // 1, 2 or 3 while a calibration runs
    quint8 calibrationProgress; // percent
    quint8 calibrationError;    // percent
    qint16_le imuTemp;          // 0.01 degC
    qint16_le batVolt;          // 0.001 V
    qint16_le acc[3];           // 0.01
    qint16_le gyr[3];           // 0.1
    qint16_le mag[3];           // 1
    qint16_le angle[3];         // 0.01 degree
    quint8 unused[20];
};

struct ParamPayload
{
    quint8 revs[ParamRowCount];    // non-zero = reversed; the tool sends 0 or 1
    quint8 chan[ParamRowCount];    // 0..7 for CH1..CH8
    quint8 scal[ParamRowCount];    // scale * 10, 10..100
    qint16_le zero[ParamRowCount]; // -150..150
    quint8 prot;                   // OutputProtocol
    quint8 unused[30];
};

struct HostFrame
{
    quint8 sync[2];
    quint8 length;
    quint8 version;
    quint8 command;   // DeviceCommand
    quint8 frameType; // FrameType
    union {
        quint8 payload[FramePayloadSize];
        ParamPayload param;
    };
    quint8 crc[2]; // high byte first
};

struct DeviceFrame
{
    quint8 sync[2];
    quint8 length;
    quint8 version;
    quint8 result;    // CommandResult
    quint8 frameType; // FrameType
    union {
        quint8 payload[FramePayloadSize];
        LivePayload live;
        ParamPayload param;
    };
    quint8 crc[2]; // high byte first
};

#pragma pack(pop)

static_assert(sizeof(LivePayload) == FramePayloadSize, "LivePayload spans bytes 6..61");
static_assert(sizeof(ParamPayload) == FramePayloadSize, "ParamPayload spans bytes 6..61");
static_assert(sizeof(HostFrame) == FrameSize, "a host frame is 64 bytes");
static_assert(sizeof(DeviceFrame) == FrameSize, "a device frame is 64 bytes");
static_assert(offsetof(DeviceFrame, live) + offsetof(LivePayload, imuTemp) == 14, "imuTemp at 14");
static_assert(offsetof(DeviceFrame, live) + offsetof(LivePayload, angle) == 36, "angle at 36");
static_assert(offsetof(HostFrame, param) + offsetof(ParamPayload, zero) == 21, "zero at 21");
static_assert(offsetof(HostFrame, param) + offsetof(ParamPayload, prot) == 31, "prot at 31");
static_assert(offsetof(HostFrame, crc) == 62, "crc at 62");

// Entry i is the carry-less product of i and 0x1021.
extern const std::array<quint16, 16> crcNibbleTable;

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
quint16 crc16Xmodem(const quint8 *data, std::size_t length);

// Stores the CRC of bytes 0..61 in bytes 62 (high) and 63 (low).
void storeFrameCrc(quint8 *frame);
