/*
 * Runs a loader exchange over a serial port in a worker thread: a firmware upgrade, or a
 * connect-only run when mode is 0. startIap stores the run's fields and loader key, then starts
 * the thread. run opens the port and calls performIap, which reads the image, pulses the modem
 * lines and walks the steps Connect, FirstBlock, ImageSize, DataBlock per block, EndOfData and
 * Finish. Each step goes through exchange, which sends a frame built by IapHostFrame::build until
 * receiveFrame's reply, checked by IapReplyFrame::parse, echoes the command or ends the step.
 * Reports go out as message signals; stopIap and the destructor request interruption, which is
 * polled between frames.
 */
#include "orvaniap.h"

#include "serial/serialline.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSettings>
#include <QtEndian>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Entry i is the carry-less product of i and 0x1021.
constexpr quint16 crcTable[16] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
};

// The default keys are placeholders of this build: a device whose loader expects another key
// needs it in the settings file (see loaderKeyBytes).
// clang-format off
//                             host sync     reply sync    id     N   T ms  E   setting     default key
const IapVariant variant30   {{0xDC, 0x58}, {0xCD, 0x85}, true,  12, 10, 50, "IAPKEY30", {0x5A, 0xC3, 0xA5, 0x30, 0x1E}};
const IapVariant variant31   {{0xB8, 0xA6}, {0x8B, 0x6A}, true,  12, 10, 50, "IAPKEY31", {0x5A, 0xC3, 0xA5, 0x31, 0x1F}};
const IapVariant variant14   {{0xE5, 0x73}, {0x5E, 0x37}, false, 11, 30,  0, "IAPKEY14", {0x5A, 0xC3, 0xA5, 0x0E, 0x0E}};
// Any device type other than 30, 31 and 14 gets this row (see forDeviceType); here the reply sync
// equals the host sync.
const IapVariant variantOther{{0xEB, 0x90}, {0xEB, 0x90}, false, 11, 30,  0, "IAPKEY",   {0x5A, 0xC3, 0xA5, 0xEB, 0x90}};
// clang-format on

constexpr int ReplyTimeoutMs = 500;
constexpr int WriteTimeoutMs = 500;
constexpr int StepPauseMs = 100;
constexpr int LinePulseMs = 10;
// FirstBlock and DataBlock payloads are 5 header bytes (command, then a 32-bit little-endian
// offset) followed by up to this many image bytes.
constexpr uint BlockSize = 128;
// Four header bytes plus one full block, so FirstBlock can always copy BlockSize image bytes.
constexpr qint64 MinFileSize = 132;
// Checked only after the whole file has been read; a misaligned image ends the run with
// BadImageLength.
constexpr uint ImageAlignment = 16;
// Offsets and length travel as 32 bits, and progress is offset * 100 / length in 32 bits, which
// is exact only while length * 100 fits; still far above any device's flash.
constexpr quint32 MaxImageLength = 0xFFFFFFFFu / 100;
// Returned by exchange when the reply echoes the command; any other return is an IapStatus value
// as int.
constexpr int Acknowledged = -1;

// What a step makes of a reply that is neither its acknowledgement nor a reason to resend.
IapStatus failureStatus(IapCommand command, quint8 reply)
{
    // Each command maps its own set of device codes, so the same code can differ by step: a reply
    // of 20 to ImageSize gives Device20, while 20 to Connect falls through to UnexpectedReply.
    switch (command) {
    case IapCommand::Connect:
        if (reply == 21)
            return IapStatus::Device21;
        break;
    case IapCommand::FirstBlock:
        switch (reply) {
        case 18:
            return IapStatus::Device18;
        case 20:
            return IapStatus::Device20;
        case 25:
            return IapStatus::Device25;
        case 28:
            return IapStatus::Device28;
        }
        break;
    case IapCommand::ImageSize:
        switch (reply) {
        case 17:
            return IapStatus::Device17;
        case 19:
            return IapStatus::Device19;
        case 20:
            return IapStatus::Device20;
        case 28:
            return IapStatus::Device28;
        }
        break;
    case IapCommand::DataBlock:
        switch (reply) {
        case 20:
            return IapStatus::Device20;
        case 21:
            return IapStatus::Device21;
        case 25:
            return IapStatus::Device25;
        case 28:
            return IapStatus::Device28;
        }
        break;
    case IapCommand::EndOfData:
        switch (reply) {
        case 24:
            return IapStatus::Device24;
        case 28:
            return IapStatus::Device28;
        }
        break;
    case IapCommand::Finish:
        switch (reply) {
        case 27:
            return IapStatus::Device27;
        case 28:
            return IapStatus::Device28;
        }
        break;
    }
    return IapStatus::UnexpectedReply;
}

// Polled only on the upgrade thread, by performIap and exchange; set through requestInterruption
// by stopIap and the destructor.
bool cancelRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

// Returns a reference to a namespace-scope object, so callers may keep it for the whole run.
const IapVariant &IapVariant::forDeviceType(int deviceType)
{
    switch (deviceType) {
    case 30:
        return variant30;
    case 31:
        return variant31;
    case 14:
        return variant14;
    default:
        return variantOther;
    }
}

// Layout: host sync (2 bytes), the length twice, the payload, the id byte only for variants that
// have one, then the CRC, high byte first. A 1-byte payload with an id byte gives 2+2+1+1+2 = 8
// bytes. Over MaxPayload the result is empty.
QByteArray IapHostFrame::build(const IapVariant &variant, quint8 idByte, const quint8 *payload,
                               uint length)
{
    if (length > MaxPayload)
        return {};
    QByteArray frame;
    frame.reserve(int(length) + 7);
    frame.append(char(variant.hostSync[0]));
    frame.append(char(variant.hostSync[1]));
    frame.append(char(length));
    frame.append(char(length));
    frame.append(reinterpret_cast<const char *>(payload), qsizetype(length));
    if (variant.hasIdByte)
        frame.append(char(idByte));
    // The CRC covers payload and id byte only, not the sync or length bytes.
    const quint16 crc = OrvanIap::crc16(reinterpret_cast<const quint8 *>(frame.constData()) + 4,
                                        uint(frame.size() - 4));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

// bytes must hold at least replyLength bytes. Field layout: reply code at 4, a little-endian
// 32-bit value at 5 to 8, and for variants with an id byte the id at 9. On a bad frame neither
// output is written, and null outputs are skipped.
quint8 IapReplyFrame::parse(const IapVariant &variant, const quint8 *bytes, quint32 *value,
                            qint32 *idByte)
{
    const uint n = uint(variant.replyLength);
    // Over the body and its CRC, an intact reply leaves no remainder.
    if (OrvanIap::crc16(bytes + 4, n - 4) != 0 || bytes[0] != variant.replySync[0] ||
        bytes[1] != variant.replySync[1] || bytes[2] != BodyLength || bytes[3] != BodyLength)
        return IapReply::BadFrame;
    if (value)
        *value = qFromLittleEndian<quint32>(bytes + 5);
    if (variant.hasIdByte && idByte)
        *idByte = bytes[9];
    return bytes[4];
}

// Registration lets IapMsg_t travel through the queued connection to the window's thread.
OrvanIap::OrvanIap(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<IapMsg_t>("IapMsg_t");
}

// Like stopIap, this blocks until run has returned, so the thread does not outlive the object.
OrvanIap::~OrvanIap()
{
    requestInterruption();
    quit();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

// mode becomes 0 when bit 0x80 of id is set and 1 otherwise; id 0 gives a firmware run. The key is
// read here, before the thread starts, from ./Setting.ini relative to the working directory.
void OrvanIap::startIap(int deviceType, uint id, const QString &portName, const QString &fileName)
{
    // The fields are read by the upgrade thread without a lock.
    Q_ASSERT_X(!isRunning(), "OrvanIap::startIap", "a run is still in progress");
    if (isRunning()) {
        qWarning("OrvanIap::startIap: a run is still in progress");
        return;
    }
    this->deviceType = deviceType;
    deviceId = qint32(id);
    // receiveFrame writes the id through parse; it stays -1 until an intact reply from a variant
    // with an id byte arrives.
    reportedId = -1;
    mode = (id & 0x80) ? 0 : 1;
    this->portName = portName;
    this->fileName = fileName;
    const QSettings settings(QStringLiteral("./Setting.ini"), QSettings::IniFormat);
    loaderKey = loaderKeyBytes(deviceType, &settings);
    start(QThread::TimeCriticalPriority);
}

void OrvanIap::stopIap()
{
    requestInterruption();
    quit();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

// After trimming, the setting must be exactly 2 * IapLoaderKeySize hex digits. A missing or
// malformed setting, or no settings object, yields the variant's default key. With five key bytes,
// "0102030405" gives {01, 02, 03, 04, 05}.
IapLoaderKey OrvanIap::loaderKeyBytes(int deviceType, const QSettings *settings)
{
    const IapVariant &variant = IapVariant::forDeviceType(deviceType);
    if (!settings)
        return variant.defaultKey;
    const QString text = settings->value(QLatin1String(variant.keySetting)).toString().trimmed();
    if (text.size() != 2 * IapLoaderKeySize)
        return variant.defaultKey;
    // Each digit is checked first because QByteArray::fromHex skips invalid characters, which
    // would leave a shorter key padded with zeros.
    for (const QChar c : text) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return variant.defaultKey;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    IapLoaderKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// CRC-16 with polynomial 0x1021, zero start and no final XOR. Each byte is folded in as two 4-bit
// table steps, high nibble first. Run over data followed by its own big-endian CRC, the result is
// 0, which parse relies on.
quint16 OrvanIap::crc16(const quint8 *data, uint length)
{
    quint16 crc = 0;
    for (uint i = 0; i < length; ++i) {
        const quint8 b = data[i];
        crc = quint16(crc << 4) ^ crcTable[(crc >> 12) ^ (b >> 4)];
        crc = quint16(crc << 4) ^ crcTable[(crc >> 12) ^ (b & 0x0F)];
    }
    return crc;
}

// The window receives Started first, then any Progress reports, then exactly one final status,
// whether or not the port opened.
void OrvanIap::run()
{
    emitMessage(int(IapStatus::Started), 0);
    QSerialPort port;
    SerialLine::configure(port, portName);
    if (port.open(QIODevice::ReadWrite)) {
        int status = int(IapStatus::PortFailed);
        // An exception leaving run() would end the program; the run ends as a port failure.
        try {
            status = performIap(port);
        } catch (...) {
        }
        emitMessage(status, 0);
        port.close();
    } else {
        emitMessage(int(IapStatus::PortFailed), 0);
    }
}

// The file's first 4 bytes are a header sent with Connect; the rest is the image. In mode 0 no
// file is read and the run ends after Connect.
int OrvanIap::performIap(QSerialPort &port)
{
    quint8 fwHeader[4] = {};
    std::vector<quint8> image;
    quint32 imageLength = 0;
    if (mode != 0) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return int(IapStatus::BadFile);
        const qint64 size = file.size();
        // A 131-byte file is rejected; a file of 4 + N bytes gives imageLength N.
        if (size < MinFileSize || size - 4 > qint64(MaxImageLength))
            return int(IapStatus::BadFile);
        if (!file.seek(0) || file.read(reinterpret_cast<char *>(fwHeader), 4) != 4)
            return int(IapStatus::BadFile);
        if (!file.seek(4))
            return int(IapStatus::BadFile);
        imageLength = quint32(size - 4);
        try {
            // A failed allocation for a huge file ends the run as BadFile rather than escaping to
            // run.
            image.assign(imageLength, 0);
        } catch (const std::bad_alloc &) {
            return int(IapStatus::BadFile);
        }
        if (file.read(reinterpret_cast<char *>(image.data()), qint64(imageLength)) !=
            qint64(imageLength))
            return int(IapStatus::BadFile);
        file.close();
        if (imageLength % ImageAlignment != 0)
            return int(IapStatus::BadImageLength);
    }

    // The pulse drops the device into its loader; on ports without modem lines it fails
    // harmlessly.
    port.setDataTerminalReady(false);
    port.setRequestToSend(true);
    QThread::msleep(LinePulseMs);
    port.setRequestToSend(false);
    QThread::msleep(LinePulseMs);

    const IapVariant &variant = IapVariant::forDeviceType(deviceType);
    // Firmware runs repeat the Connect extraConnects more times, so with 50 the frame is
    // acknowledged 51 times. Connect-only runs send it once.
    int extra = mode != 0 ? variant.extraConnects : 0;

    // Payload: the command, 5 key bytes, then the 4 header bytes, which stay zero in mode 0.
    quint8 connect[10];
    connect[0] = quint8(IapCommand::Connect);
    std::copy(loaderKey.begin(), loaderKey.end(), connect + 1);
    std::copy(fwHeader, fwHeader + 4, connect + 6);
    for (;;) {
        const int result =
            exchange(port, connect, sizeof connect, variant.connectTimeoutMs, IapCommand::Connect);
        if (result != Acknowledged)
            return result;
        if (extra == 0)
            break;
        --extra;
    }
    if (mode == 0)
        return int(IapStatus::Success);

    QThread::msleep(StepPauseMs);
    {
        // Offset 0 with the first BlockSize image bytes; MinFileSize guarantees they exist.
        quint8 payload[5 + BlockSize];
        payload[0] = quint8(IapCommand::FirstBlock);
        qToLittleEndian<quint32>(0, payload + 1);
        std::copy(image.begin(), image.begin() + BlockSize, payload + 5);
        const int result =
            exchange(port, payload, sizeof payload, ReplyTimeoutMs, IapCommand::FirstBlock);
        if (result != Acknowledged)
            return result;
    }

    QThread::msleep(StepPauseMs);
    {
        quint8 payload[5];
        payload[0] = quint8(IapCommand::ImageSize);
        qToLittleEndian<quint32>(imageLength, payload + 1);
        const int result =
            exchange(port, payload, sizeof payload, ReplyTimeoutMs, IapCommand::ImageSize);
        if (result != Acknowledged)
            return result;
    }

    QThread::msleep(StepPauseMs);
    quint32 offset = 0;
    quint32 remaining = imageLength;
    // Cancel is checked before each block and once more after the last. For imageLength 320 the
    // blocks are 128, 128 and 64, and progress reports 40, 80 and 100.
    for (;;) {
        if (cancelRequested())
            return int(IapStatus::Cancelled);
        if (remaining == 0)
            break;
        const quint32 count = qMin<quint32>(remaining, BlockSize);
        quint8 payload[5 + BlockSize];
        payload[0] = quint8(IapCommand::DataBlock);
        qToLittleEndian<quint32>(offset, payload + 1);
        std::copy(image.begin() + offset, image.begin() + offset + count, payload + 5);
        const int result =
            exchange(port, payload, 5 + count, ReplyTimeoutMs, IapCommand::DataBlock);
        if (result != Acknowledged)
            return result;
        offset += count;
        // Cannot wrap: the image length is at most MaxImageLength.
        emitMessage(int(IapStatus::Progress), int(offset * 100 / imageLength));
        remaining -= count;
    }

    QThread::msleep(StepPauseMs);
    {
        const quint8 payload = quint8(IapCommand::EndOfData);
        const int result = exchange(port, &payload, 1, ReplyTimeoutMs, IapCommand::EndOfData);
        if (result != Acknowledged)
            return result;
    }

    QThread::msleep(StepPauseMs);
    {
        const quint8 payload = quint8(IapCommand::Finish);
        const int result = exchange(port, &payload, 1, ReplyTimeoutMs, IapCommand::Finish);
        if (result != Acknowledged)
            return result;
    }
    return int(IapStatus::Success);
}

// Resends the same frame after DeviceRetry, a bad frame or a timeout, with no count limit. The
// exchange ends only on the echoed command, another reply code, a fatal port error or a cancel.
int OrvanIap::exchange(QSerialPort &port, const quint8 *payload, uint length, int timeoutMs,
                       IapCommand command)
{
    for (;;) {
        if (cancelRequested())
            return int(IapStatus::Cancelled);
        if (!sendFrame(port, payload, length))
            return int(IapStatus::PortFailed);
        quint32 value = 0;
        const quint8 reply = receiveFrame(port, timeoutMs, &value);
        if (reply == quint8(command))
            return Acknowledged;
        if (reply == IapReply::DeviceRetry || reply == IapReply::BadFrame ||
            reply == IapReply::ReplyTimeout) {
            // A port that failed while waiting is worth no further frame.
            if (SerialLine::isFatalError(port.error()))
                return int(IapStatus::PortFailed);
            continue;
        }
        return int(failureStatus(command, reply));
    }
}

// Pending input is cleared before writing, so any reply read afterwards arrived after this frame's
// send began.
bool OrvanIap::sendFrame(QSerialPort &port, const quint8 *payload, uint length)
{
    if (length > IapHostFrame::MaxPayload)
        return false;
    const IapVariant &variant = IapVariant::forDeviceType(deviceType);
    const QByteArray frame = IapHostFrame::build(variant, quint8(deviceId & 0xFF), payload, length);
    port.clear(QSerialPort::Input);
    port.write(frame);
    port.waitForBytesWritten(WriteTimeoutMs);
    // Sticky on purpose: a port that failed before stays failed.
    return !SerialLine::isFatalError(port.error());
}

// Polls in 1 ms waits until replyLength bytes are buffered, then parses only the first replyLength
// bytes; the rest are dropped with the buffer. A stray byte ahead of the reply shifts it and
// yields BadFrame, which exchange answers by resending.
quint8 OrvanIap::receiveFrame(QSerialPort &port, int timeoutMs, quint32 *value)
{
    const IapVariant &variant = IapVariant::forDeviceType(deviceType);
    const int n = variant.replyLength;
    QElapsedTimer timer;
    timer.start();
    QByteArray buffer = port.readAll();
    for (;;) {
        const bool arrived = port.waitForReadyRead(1);
        if (arrived)
            buffer.append(port.readAll());
        if (buffer.size() >= n) {
            return IapReplyFrame::parse(
                variant, reinterpret_cast<const quint8 *>(buffer.constData()), value, &reportedId);
        }
        if (!arrived && SerialLine::isFatalError(port.error()))
            return IapReply::ReplyTimeout; // nothing more will come
        if (timer.elapsed() >= timeoutMs)
            return IapReply::ReplyTimeout;
    }
}

// The window words its messages from mode: 1 as a firmware upgrade, anything else as an id setup.
void OrvanIap::emitMessage(int status, int percent)
{
    emit message(IapMsg_t{mode, status, percent});
}
