/*
 * Opens a pseudo-terminal pair, makes the slave raw and the master non-blocking, and gives tests
 * reads and writes on the master with deadlines. A failed open leaves both descriptors at -1:
 * isValid is then false, writes return false and reads return empty at once. Every timed read goes
 * through readUpTo, which runs the calling thread's event loop between polls.
 */
#include "ptypair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[128] = {};
    if (::openpty(&masterFd, &slaveFd, name, nullptr, nullptr) != 0) {
        masterFd = slaveFd = -1;
        return;
    }
    // Raw on both sides so that no byte is translated or swallowed by the line discipline.
    termios tio{};
    if (::tcgetattr(slaveFd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slaveFd, TCSANOW, &tio);
    }
    ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    path = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (slaveFd >= 0)
        ::close(slaveFd);
}

// A partial write continues where it stopped. When the pseudo-terminal is full or a signal
// interrupts, it waits up to 5 ms for room, giving up after 5 s in all.
bool PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(5000);
    while (masterFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // Any other error fails at once.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        pollfd p{masterFd, POLLOUT, 0};
        ::poll(&p, 1, 5);
    }
    return masterFd >= 0;
}

QByteArray PtyPair::readUpTo(int count, int timeoutMs, bool stopOnFirst)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (masterFd >= 0) {
        char buf[4096];
        // With a count, only the missing bytes are requested, so bytes beyond count stay in the
        // pseudo-terminal.
        const size_t want =
            count < 0 ? sizeof buf : size_t(qMin<qsizetype>(sizeof buf, count - out.size()));
        const ssize_t n = want ? ::read(masterFd, buf, want) : 0;
        if (n > 0) {
            out.append(buf, n);
            if ((count >= 0 && out.size() >= count) || stopOnFirst)
                break;
            continue;
        }
        if (deadline.hasExpired())
            break;
        // Between attempts, events run for up to 2 ms and poll waits up to 2 ms for input.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        pollfd p{masterFd, POLLIN, 0};
        ::poll(&p, 1, 2);
    }
    return out;
}

QByteArray PtyPair::readSome(int timeoutMs)
{
    return readUpTo(-1, timeoutMs, true);
}

QByteArray PtyPair::readExactly(int count, int timeoutMs)
{
    return readUpTo(count, timeoutMs, false);
}

QByteArray PtyPair::readFor(int windowMs)
{
    return readUpTo(-1, windowMs, false);
}

void PtyPair::drain()
{
    if (masterFd < 0)
        return;
    char buf[4096];
    // Stops at the first read that returns nothing, which is -1 with EAGAIN on the non-blocking
    // master, so it never waits.
    while (::read(masterFd, buf, sizeof buf) > 0) {
    }
}

void PtyPair::closeMaster()
{
    if (masterFd >= 0) {
        ::close(masterFd);
        // Reset so the destructor and later calls neither close it twice nor use it.
        masterFd = -1;
    }
}
