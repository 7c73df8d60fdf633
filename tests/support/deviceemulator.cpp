/*
 * Plays the device on a pseudo-terminal's master descriptor. Readable bytes pile up in rx, and
 * 64-byte host frames are cut from it, each checked by sync pair, fixed byte, version and CRC
 * residue, then recorded with its arrival time and answered. Answers track the last command code
 * and the last type plus payload, so a frame the host repeats gets only one answer. A command's
 * result waits in pendingResult until it rides on a request answer, its own live frame or the next
 * stream tick. After stop() the descriptor is forgotten, so sends fail and nothing more is read.
 */
#include "deviceemulator.h"

#include "ptypair.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Steady clock, so gaps between arrival times are not moved by wall-clock changes.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr quint8 FailedBit = 0x80;

} // namespace

// Both timers exist even for a negative descriptor, so setStreaming(), isStreaming() and stop()
// still work; only the notifier is skipped, so nothing is read.
DeviceEmulator::DeviceEmulator(int masterFd, QObject *parent)
    : QObject(parent)
    , fd(masterFd)
    , notifier(nullptr)
    , streamTimer(new QTimer(this))
    , retryTimer(new QTimer(this))
{
    streamTimer->setTimerType(Qt::PreciseTimer);
    streamTimer->setInterval(10);
    connect(streamTimer, &QTimer::timeout, this, &DeviceEmulator::streamTick);
    retryTimer->setSingleShot(true);
    retryTimer->setInterval(20);
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The descriptor was made non-blocking so the read loop in onReadable() ends on EAGAIN instead
    // of blocking the event loop.
    notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &DeviceEmulator::onReadable);
    // Re-enables reading after the pause onReadable() takes; the null check covers a notifier
    // already deleted by stop().
    connect(retryTimer, &QTimer::timeout, this, [this] {
        if (notifier)
            notifier->setEnabled(true);
    });
}

DeviceEmulator::DeviceEmulator(PtyPair &pty, QObject *parent)
    : DeviceEmulator(pty.masterDescriptor(), parent)
{}

DeviceEmulator::~DeviceEmulator()
{
    stop();
}

// The descriptor is only forgotten, never closed: send() and setStreaming() test fd, so nothing
// touches it afterwards.
void DeviceEmulator::stop()
{
    streamTimer->stop();
    retryTimer->stop();
    delete notifier;
    notifier = nullptr;
    fd = -1;
}

void DeviceEmulator::setStreaming(bool on)
{
    if (on && fd >= 0)
        streamTimer->start();
    else
        streamTimer->stop();
}

bool DeviceEmulator::isStreaming() const
{
    return streamTimer->isActive();
}

// Partial writes are continued and EINTR retried; any other error, including EAGAIN on a full
// buffer, ends the loop. An empty array with a valid descriptor counts as sent.
bool DeviceEmulator::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // a full buffer drops the rest, as a device does not wait for its host
    }
    return done == bytes.size() && fd >= 0;
}

bool DeviceEmulator::sendFrame(quint8 result, quint8 type, const QByteArray &payload)
{
    return send(wire::deviceFrame(result, type, payload));
}

bool DeviceEmulator::sendLiveFrame(quint8 result)
{
    return sendFrame(result, wire::LiveData, wire::livePayload(live));
}

// Drains the descriptor until EAGAIN. Any other end (zero or an error) pauses the notifier for the
// 20 ms retry; frames already in rx are still taken.
void DeviceEmulator::onReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            rx.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // No slave side open (EIO): the master stays readable, so look again later instead of
        // spinning.
        if (notifier)
            notifier->setEnabled(false);
        retryTimer->start();
        break;
    }
    takeHostFrames();
}

void DeviceEmulator::takeHostFrames()
{
    // One timestamp for every frame that this read completed.
    const qint64 arrival = nowNs();
    while (rx.size() >= 2) {
        // A mismatch drops just one byte, so a real frame starting inside rejected bytes is still
        // found; e.g. 00 E8 7A … skips one byte, then matches.
        if (quint8(rx.at(0)) != 0xE8 || quint8(rx.at(1)) != 0x7A) {
            rx.remove(0, 1);
            ++skipped;
            continue;
        }
        if (rx.size() < 64)
            return;
        const QByteArray frame = rx.left(64);
        // A frame carrying its own big-endian CRC has a residue of 0 over all 64 bytes.
        if (quint8(frame.at(2)) != 0x40 || quint8(frame.at(3)) != 0x01 || wire::crc16(frame) != 0) {
            rx.remove(0, 1);
            ++skipped;
            continue;
        }
        rx.remove(0, 64);
        frames.append({frame, arrival});
        emit hostFrameReceived(frame);
        answer(frame);
        // A slot connected to the signals above may have called stop(); then the rest of rx stays
        // untaken.
        if (fd < 0)
            return;
    }
}

void DeviceEmulator::answer(const QByteArray &frame)
{
    const quint8 command = quint8(frame.at(4));
    const quint8 type = quint8(frame.at(5));
    // Frames already on their way when an answer goes out still repeat the request, whatever the
    // host did meanwhile: answering them too would let a late answer meet the next request.
    if (command != heardCommand) {
        heardCommand = command;
        commandAnswered = false;
    }
    // Bytes 5 to 61: the type and all 56 payload bytes.
    const QByteArray request = frame.mid(5, 57); // type and payload
    if (request != heardRequest) {
        heardRequest = request;
        requestAnswered = false;
    }
    // Uploads replace the parameters even while answering is off.
    if (type == wire::ParamUpload) {
        params = wire::paramFieldsOf(frame);
        emit parametersUploaded(params);
    }
    if (!answering)
        return;
    if (command != 0 && !commandAnswered) {
        // Command 0 asks for nothing; e.g. 0x05 fails as 0x85.
        pendingResult = commandsSucceed ? command : quint8(command | FailedBit);
        commandAnswered = true;
    }
    const bool isRequest = type == wire::ParamDownload || type == wire::ParamUpload;
    if (isRequest && !requestAnswered) {
        const QByteArray payload =
            type == wire::ParamDownload ? wire::paramPayload(params) : QByteArray();
        sendFrame(pendingResult, type, payload);
        pendingResult = 0;
        requestAnswered = true;
    } else if (pendingResult != 0 && !isStreaming()) {
        sendLiveFrame(pendingResult);
        pendingResult = 0;
    }
}

void DeviceEmulator::streamTick()
{
    // Sends result 0 when no command is pending, and clears it so each result goes out once.
    sendLiveFrame(pendingResult);
    pendingResult = 0;
}
