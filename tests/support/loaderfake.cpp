/*
 * Plays a device's firmware loader on the master side of a pseudo-terminal. pump reads raw bytes
 * into pending, cuts out each complete host frame by its length byte, checks its CRC and appends
 * it to both seen (the full history) and queue (frames still to handle). next, ackUntil,
 * ackPromptConnect, answerConnectsUntil and dropFor consume queue in arrival order, and reply
 * builds answers with the same CRC. Only the first defect in the host's stream is kept in problem.
 */
#include "loaderfake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <poll.h>

namespace loaderfake {

const Loader loader30{30, {0xDC, 0x58}, {0xCD, 0x85}, true, 12};
const Loader loader31{31, {0xB8, 0xA6}, {0x8B, 0x6A}, true, 12};
const Loader loader14{14, {0xE5, 0x73}, {0x5E, 0x37}, false, 11};
const Loader loaderOther{7, {0xEB, 0x90}, {0xEB, 0x90}, false, 11};

// Any type other than 30, 31 or 14 gets loaderOther.
const Loader &loaderFor(int type)
{
    switch (type) {
    case 30:
        return loader30;
    case 31:
        return loader31;
    case 14:
        return loader14;
    default:
        return loaderOther;
    }
}

// Uses the same three types as loaderFor, and every other type gets the last key.
QByteArray defaultKey(int type)
{
    switch (type) {
    case 30:
        return QByteArray::fromHex("5AC3A5301E");
    case 31:
        return QByteArray::fromHex("5AC3A5311F");
    case 14:
        return QByteArray::fromHex("5AC3A50E0E");
    default:
        return QByteArray::fromHex("5AC3A5EB90");
    }
}

// Each byte is XORed into the high byte, then shifted eight times, XORing 0x1021 whenever a set
// bit leaves the top. For example, byte 0x01 reaches 0x8000 after seven shifts, and the eighth
// gives 0x1021. Empty input gives 0.
quint16 xmodem(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char ch : bytes) {
        crc ^= quint16(quint8(ch) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Least significant byte first, so 0x01020304 gives 04 03 02 01.
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Each int keeps only its low byte.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (const int v : list)
        b.append(char(v));
    return b;
}

// Takes up to four header bytes, fewer when size is below 4. Byte i after that is (i*7 + i/251) &
// 0xFF, so i=4 gives 28 and i=251 gives 0xDE.
QByteArray firmware(int size)
{
    QByteArray file = QByteArray::fromHex("A1B2C3D4").left(size);
    for (int i = file.size(); i < size; ++i)
        file.append(char((i * 7 + i / 251) & 0xFF));
    return file;
}

// A frame as parsed is the host sync pair, the length byte twice, the payload, an id byte when
// idByte is set, and then the CRC high byte first. The CRC covers everything after the four header
// bytes.
qsizetype FakeLoader::pump(int waitMs)
{
    const QByteArray arrived = pty.readSome(waitMs);
    pending += arrived;
    while (pending.size() >= 4) {
        // On a bad header the whole pending buffer is dropped, not resynchronised, so any frames
        // behind it are lost.
        if (quint8(pending[0]) != v.hostSync[0] || quint8(pending[1]) != v.hostSync[1] ||
            pending[2] != pending[3]) {
            note(QStringLiteral("not a host frame: ") + QString::fromLatin1(pending.toHex(' ')));
            pending.clear();
            break;
        }
        const int length = quint8(pending[2]);
        // For example, length 5 gives a total of 11 bytes without an id byte and 12 with one;
        // total-6 then covers the payload plus the id.
        const int total = 4 + length + (v.idByte ? 1 : 0) + 2;
        // A partial frame keeps its bytes for the next pump.
        if (pending.size() < total)
            break;
        HostFrame f;
        f.raw = pending.left(total);
        pending.remove(0, total);
        f.payload = f.raw.mid(4, length);
        if (v.idByte)
            f.id = quint8(f.raw[4 + length]);
        const quint16 crc = xmodem(f.raw.mid(4, total - 6));
        // A bad CRC is only noted; the frame is still queued and recorded.
        if (quint8(f.raw[total - 2]) != (crc >> 8) || quint8(f.raw[total - 1]) != (crc & 0xFF))
            note(QStringLiteral("bad CRC: ") + QString::fromLatin1(f.raw.toHex(' ')));
        seen.append(f);
        queue.append(f);
    }
    // Counts new bytes, not frames, so ackPromptConnect can tell whether the line was empty.
    return arrived.size();
}

// A queued frame is returned even when timeoutMs is 0. Otherwise the code waits in slices of at
// most 20 ms so the deadline is rechecked.
bool FakeLoader::next(HostFrame &f, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (queue.isEmpty()) {
        if (deadline.hasExpired())
            return false;
        pump(int(qBound(qint64(0), deadline.remainingTime(), qint64(20))));
    }
    f = queue.takeFirst();
    return true;
}

bool FakeLoader::ackUntil(quint8 command, HostFrame &out, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    HostFrame f;
    // next returns at once while frames are queued, so the deadline is checked here as well.
    while (!deadline.hasExpired() && next(f, int(qMax<qint64>(0, deadline.remainingTime())))) {
        if (f.command() == command) {
            out = f;
            return true;
        }
        // Reads anything already there, so a Connect that a newer frame has overtaken is skipped
        // unanswered and only the last of a run is acked.
        pump(0);
        if (f.command() == Connect && !queue.isEmpty())
            continue;
        // A failed write ends the wait.
        if (!ack(f))
            return false;
    }
    return false;
}

bool FakeLoader::ackPromptConnect(int timeoutMs)
{
    constexpr qint64 PromptMs = 3;
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer sinceEmpty; // started before the last read that found nothing
    for (;;) {
        QCoreApplication::processEvents();
        // Started just before the read, so when that read finds nothing, sinceEmpty takes this
        // start time.
        QElapsedTimer check;
        check.start();
        const bool arrived = pump(0) > 0;
        keepNewestConnect();
        if (!queue.isEmpty()) {
            if (queue.first().command() != Connect)
                return false;
            const HostFrame f = queue.takeFirst();
            // The first Connect, read before the line was ever seen empty, is always dropped. The
            // same goes for any Connect read with bytes pending or more than 3 ms late.
            if (sinceEmpty.isValid() && pending.isEmpty() && sinceEmpty.elapsed() <= PromptMs)
                return ack(f);
        }
        if (deadline.hasExpired())
            return false;
        if (!arrived) {
            sinceEmpty = check;
            // Waits at most 5 ms for input without reading it, and pump takes it next round.
            pollfd p{pty.masterDescriptor(), POLLIN, 0};
            ::poll(&p, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(5))));
        }
    }
}

bool FakeLoader::answerConnectsUntil(quint8 code, const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents();
        // Checked before any read, so a condition that already holds returns without answering.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        pump(int(qBound(qint64(0), deadline.remainingTime(), qint64(5))));
        keepNewestConnect();
        if (!queue.isEmpty()) {
            if (queue.first().command() != Connect)
                return false;
            // Each Connect is answered with code, not with its own command.
            queue.removeFirst();
            if (!answer(code))
                return false;
        }
    }
}

int FakeLoader::dropFor(quint8 command, int windowMs)
{
    int dropped = 0;
    QDeadlineTimer deadline(windowMs);
    for (;;) {
        while (!queue.isEmpty()) {
            if (queue.first().command() != command)
                return dropped;
            queue.removeFirst();
            ++dropped;
        }
        // The queue is emptied before the deadline is checked, so frames already queued are
        // dropped even when windowMs is 0.
        if (deadline.hasExpired())
            return dropped;
        pump(int(qBound(qint64(0), deadline.remainingTime(), qint64(20))));
    }
}

void FakeLoader::discard()
{
    // Bytes already on the line are thrown away too, but later ones are not.
    pump(0);
    queue.clear();
    pending.clear();
}

QByteArray FakeLoader::reply(quint8 code, quint32 value, quint8 id) const
{
    QByteArray body;
    body.append(char(code));
    body.append(le32(value));
    if (v.idByte)
        body.append(char(id));
    const quint16 crc = xmodem(body);
    QByteArray r;
    r.append(char(v.replySync[0]));
    r.append(char(v.replySync[1]));
    // The length byte counts the code and the four value bytes, not the id. The reply is therefore
    // 11 bytes, or 12 with an id, matching each loader's replyLength.
    r.append(char(5));
    r.append(char(5));
    r.append(body);
    r.append(char(crc >> 8));
    r.append(char(crc & 0xFF));
    return r;
}

void FakeLoader::keepNewestConnect()
{
    // At least one frame always stays, so a queue of only Connects keeps its last one.
    while (queue.size() > 1 && queue.first().command() == Connect)
        queue.removeFirst();
}

void FakeLoader::note(const QString &what)
{
    if (problem.isEmpty())
        problem = what;
}

} // namespace loaderfake
