#pragma once

#include "ptypair.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <initializer_list>

// A device's firmware loader for tests, played by the test thread on the master side of a
// pseudo-terminal. Frames follow the loader's byte tables; CRCs are checked with code of its
// own, never with the code under test.
namespace loaderfake {

struct Loader
{
    int type;
    quint8 hostSync[2];
    quint8 replySync[2];
    bool idByte;
    int replyLength;
};

extern const Loader loader30;
extern const Loader loader31;
extern const Loader loader14;
extern const Loader loaderOther; // every device type but 30, 31 and 14

const Loader &loaderFor(int type);

enum Command : quint8 {
    Connect = 1,
    FirstBlock = 2,
    ImageSize = 3,
    DataBlock = 4,
    EndOfData = 5,
    Finish = 6,
};

// The keys this build ships with (README); a device's loader must expect the same.
QByteArray defaultKey(int type);

// CRC-16/XMODEM bit by bit.
quint16 xmodem(const QByteArray &bytes);
QByteArray le32(quint32 v);
QByteArray bytes(std::initializer_list<int> list);

// A firmware file: four header bytes, then an image that differs at every offset of a block.
QByteArray firmware(int size);

struct HostFrame
{
    QByteArray raw;
    QByteArray payload;
    int id = -1;
    quint8 command() const { return payload.isEmpty() ? 0 : quint8(payload[0]); }
};

class FakeLoader
{
public:
    FakeLoader(PtyPair &pty, const Loader &variant)
        : pty(pty)
        , v(variant)
    {}

    // Takes what has arrived, waiting up to waitMs for a first byte, and cuts it into frames
    // by their length bytes. Keeps the test thread's event loop running meanwhile. Returns the
    // number of bytes taken.
    qsizetype pump(int waitMs);

    // The next frame in the order sent.
    bool next(HostFrame &f, int timeoutMs = 3000);

    // Acknowledges every frame until one of command arrives, which is returned unanswered. Of
    // Connect frames resent while this side was slow, only the newest is answered. Gives up
    // after timeoutMs even while the host keeps sending other frames.
    bool ackUntil(quint8 command, HostFrame &out, int timeoutMs = 5000);

    // Acknowledges one Connect, and only one read at most 3 ms after the line was last
    // seen empty: the host's window is 10 ms, and an ack that lands after it is discarded by
    // the next send. Whether the host took the ack cannot be seen from here (taken or lost,
    // the next frame is a Connect), so the count of acks sent is only an upper bound of those
    // taken; answering promptly keeps the two equal but on a rare late wake-up of the host.
    // Connects read later are dropped unanswered, as time-outs. False after timeoutMs or at a
    // frame of another command, which stays queued.
    bool ackPromptConnect(int timeoutMs = 5000);

    // Answers the newest Connect with code, again at every Connect that follows, until done()
    // holds. Only for replies that end the host's Connect loop at the first one it takes, so
    // that a reply lost at the end of a window is simply given again. False after timeoutMs or
    // at a frame of another command, which stays queued.
    bool answerConnectsUntil(quint8 code, const std::function<bool()> &done, int timeoutMs = 5000);

    // Drops frames of command for windowMs; stops early at a frame of another command, which
    // stays queued. Returns the number dropped.
    int dropFor(quint8 command, int windowMs);

    void discard();

    bool idle() const { return queue.isEmpty() && pending.isEmpty(); }
    bool queued() const { return !queue.isEmpty(); }

    QByteArray reply(quint8 code, quint32 value = 0, quint8 id = 0x5C) const;

    bool send(const QByteArray &b) { return pty.write(b); }
    bool answer(quint8 code) { return send(reply(code)); }
    bool ack(const HostFrame &f) { return answer(f.command()); }

    QString problem; // the first defect of the host's byte stream
    QList<HostFrame> seen;

private:
    void note(const QString &what);
    // Drops Connects that a later frame has overtaken.
    void keepNewestConnect();

    PtyPair &pty;
    const Loader &v;
    QByteArray pending;
    QList<HostFrame> queue;
};

} // namespace loaderfake
