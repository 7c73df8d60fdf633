#pragma once

#include <QByteArray>
#include <QString>

// The far end of a serial cable for tests: a pseudo-terminal pair whose slave path is handed
// to the code under test while the test reads and writes the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return masterFd >= 0; }
    QString slavePath() const { return path; }
    // The master side's descriptor, -1 once closed; for a far end driven by an event loop.
    int masterDescriptor() const { return masterFd; }

    // Writes all bytes to the master side; false when the master is closed or the write fails.
    bool write(const QByteArray &bytes);

    // Waits up to timeoutMs for at least one byte, then returns what is there. Keeps the
    // calling thread's event loop running while it waits.
    QByteArray readSome(int timeoutMs);

    // Waits up to timeoutMs until count bytes have arrived; returns what was read (possibly
    // fewer). Bytes beyond count stay unread.
    QByteArray readExactly(int count, int timeoutMs);

    // Collects everything that arrives within windowMs.
    QByteArray readFor(int windowMs);

    // Drops whatever the code under test has written so far.
    void drain();

    // Closes the master side, as when the cable is pulled: the slave's next read fails.
    void closeMaster();

private:
    QByteArray readUpTo(int count, int timeoutMs, bool stopOnFirst);

    int masterFd = -1;
    int slaveFd = -1;
    QString path;
};
