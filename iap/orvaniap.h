#pragma once

// The firmware loader protocol: frames, codes and the upgrade thread that drives a device's
// loader over a serial port of its own. Shares nothing with the device protocol of the live
// connection, so an upgrade works even when that code changes. No widget header here.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <array>

class QSerialPort;
class QSettings;

// One report of the upgrade thread, queued to the GUI thread.
struct IapMsg_t
{
    qint32 mode;    // 1 firmware upgrade, 0 setting the device id
    qint32 status;  // IapStatus
    qint32 percent; // 0..100 in Progress reports, 0 otherwise
};
Q_DECLARE_METATYPE(IapMsg_t)

// The numbers reach the user unchanged. The device's failure answers have no names of their
// own; they are named here by the reply code that yields them.
enum class IapStatus : qint32 {
    Progress = 0,
    Started = 1,
    Success = 2,
    PortFailed = 3,
    Device17 = 4,
    Device27 = 5,
    Device28 = 6,
    Device21 = 7,
    Device18 = 8,
    UnexpectedReply = 9,
    Cancelled = 10,
    Device24 = 11,
    BadImageLength = 12,
    BadFile = 13,
    Device19 = 14,
    Device25 = 15,
    Device20 = 16,
};

// First payload byte of every host frame; the loader acknowledges with the same code.
enum class IapCommand : quint8 {
    Connect = 1,
    FirstBlock = 2,
    ImageSize = 3,
    DataBlock = 4,
    EndOfData = 5,
    Finish = 6,
};

// Reply codes made up locally by receiveFrame; a device code of DeviceRetry is answered the
// same way, by sending the frame again.
namespace IapReply {
constexpr quint8 DeviceRetry = 22;
constexpr quint8 BadFrame = 23;
constexpr quint8 ReplyTimeout = 26;
} // namespace IapReply

constexpr int IapLoaderKeySize = 5;
using IapLoaderKey = std::array<quint8, IapLoaderKeySize>;

// What tells one loader from another, chosen by the device type.
struct IapVariant
{
    quint8 hostSync[2];
    quint8 replySync[2];
    bool hasIdByte;       // host and reply frames carry an id byte before the CRC
    int replyLength;      // every reply has this many bytes
    int connectTimeoutMs; // reply time-out of Connect; later commands wait 500 ms
    int extraConnects;    // acknowledged Connects required beyond the first (firmware mode)
    const char *keySetting;
    IapLoaderKey defaultKey; // must match the target device's loader

    // 30, 31 and 14 have loaders of their own; every other value selects the fourth.
    static const IapVariant &forDeviceType(int deviceType);
};

// Host to loader: sync, L, L, payload, [id], CRC high, CRC low.
struct IapHostFrame
{
    static constexpr uint MaxPayload = 255;

    // Empty when the payload does not fit the length byte.
    static QByteArray build(const IapVariant &variant, quint8 idByte, const quint8 *payload,
                            uint length);
};

// Loader to host: sync, 5, 5, code, value (LE), [id], CRC high, CRC low.
struct IapReplyFrame
{
    static constexpr quint8 BodyLength = 5;

    // Checks the first replyLength bytes; returns the reply code, or IapReply::BadFrame.
    // value and idByte are written only for an intact reply (idByte only for variants with it).
    static quint8 parse(const IapVariant &variant, const quint8 *bytes, quint32 *value,
                        qint32 *idByte);
};

// The upgrade worker. The object lives in the GUI thread, which calls startIap and stopIap;
// run executes in the upgrade thread, which has no event loop and drives its own QSerialPort
// with blocking waits. Reports leave only through the queued signal message.
class OrvanIap : public QThread
{
    Q_OBJECT

public:
    explicit OrvanIap(QObject *parent = nullptr);
    ~OrvanIap() override;

    // Bit 7 of id set selects setting the device id (no file), clear selects a firmware
    // upgrade. The loader key comes from ./Setting.ini when it holds a valid one.
    void startIap(int deviceType, uint id, const QString &portName, const QString &fileName);
    // Blocks until the run has ended.
    void stopIap();

    // The key a variant sends in Connect: the setting keySetting of settings when it holds
    // exactly ten hexadecimal digits (the five bytes in the order sent), else the default.
    static IapLoaderKey loaderKeyBytes(int deviceType, const QSettings *settings);

    // CRC-16/XMODEM, a nibble at a time.
    static quint16 crc16(const quint8 *data, uint length);

signals:
    void message(IapMsg_t msg);

protected:
    void run() override;

private:
    int performIap(QSerialPort &port);
    // Sends the frame again until a reply settles the step: -1 for its acknowledgement, else
    // the run's final status.
    int exchange(QSerialPort &port, const quint8 *payload, uint length, int timeoutMs,
                 IapCommand command);
    bool sendFrame(QSerialPort &port, const quint8 *payload, uint length);
    quint8 receiveFrame(QSerialPort &port, int timeoutMs, quint32 *value);
    void emitMessage(int status, int percent);

    qint32 mode = 1;
    qint32 deviceType = 0;
    QString portName;
    QString fileName;
    qint32 deviceId = 0;
    qint32 reportedId = -1;
    IapLoaderKey loaderKey{};
};
