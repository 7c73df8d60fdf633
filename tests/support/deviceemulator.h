#pragma once

#include "deviceframes.h"

#include <QByteArray>
#include <QObject>
#include <QVector>

class PtyPair;
class QSocketNotifier;
class QTimer;

// Plays the device on the master side of a pseudo-terminal, driven by the event loop of the
// thread it lives in. It frames the host frames it receives (and keeps them with their arrival
// times), answers a download request with a parameter dump, an upload with an acknowledgement
// and a command with a result code, and while streaming sends a live frame every 10 ms. The host
// repeats a request until it is answered, so each is answered once: at the first frame that asks
// for something other than the frame before it. Two equal requests with no other host frame
// between them therefore read as one, as they would to any device. Call stop() before the
// descriptor is closed. Every frame it sends is built by wire::, never by the program's code.
class DeviceEmulator : public QObject
{
    Q_OBJECT

public:
    struct HostFrameRecord
    {
        QByteArray bytes;
        qint64 arrivalNs; // steady clock
    };

    // The descriptor stays the caller's: the emulator never closes it.
    explicit DeviceEmulator(int masterFd, QObject *parent = nullptr);
    explicit DeviceEmulator(PtyPair &pty, QObject *parent = nullptr);
    ~DeviceEmulator() override;

    // What live frames report.
    void setLiveFields(const wire::LiveFields &fields) { live = fields; }
    wire::LiveFields liveFields() const { return live; }
    // What a dump carries; an upload replaces it.
    void setParameters(const wire::ParamFields &fields) { params = fields; }
    wire::ParamFields parameters() const { return params; }

    void setStreaming(bool on);
    bool isStreaming() const;
    // Commands end in success (the command code) or failure (the code with 0x80).
    void setCommandsSucceed(bool succeed) { commandsSucceed = succeed; }
    // Off: download and upload requests and commands are heard but not answered.
    void setAnswering(bool on) { answering = on; }

    // Raw bytes or one frame, sent at once; false when the bytes could not all be written.
    bool send(const QByteArray &bytes);
    bool sendFrame(quint8 result, quint8 type, const QByteArray &payload);
    bool sendLiveFrame(quint8 result = 0);

    const QVector<HostFrameRecord> &hostFrames() const { return frames; }
    void clearHostFrames() { frames.clear(); }
    // Bytes skipped while looking for host frames (noise, broken frames).
    int skippedHostBytes() const { return skipped; }

    // From here on the descriptor is not touched again: no reads, no writes, no stream.
    void stop();

signals:
    void hostFrameReceived(const QByteArray &frame);
    void parametersUploaded(const wire::ParamFields &fields);

private:
    void onReadable();
    void takeHostFrames();
    void answer(const QByteArray &frame);
    void streamTick();

    int fd;
    QSocketNotifier *notifier;
    QTimer *streamTimer;
    QTimer *retryTimer;
    QByteArray rx;
    QVector<HostFrameRecord> frames;
    int skipped = 0;
    wire::LiveFields live;
    wire::ParamFields params;
    bool commandsSucceed = true;
    bool answering = true;
    // What the last host frame asked for, and whether that has been answered.
    quint8 heardCommand = 0;
    bool commandAnswered = false;
    QByteArray heardRequest;
    bool requestAnswered = false;
    quint8 pendingResult = 0;
};
