/*
 * Builds the GUI thread's side of the serial link. The constructor creates a worker, moves it into
 * this thread and wires each request signal to the matching worker slot with a blocking queued
 * connection, so the emitting thread waits until the slot has run in the serial thread. Worker
 * notifications are forwarded as this object's own signals, queued to the thread that owns it. The
 * thread starts at once with its default event loop, and the worker is deleted through deleteLater
 * when that loop finishes.
 */
#include "serial/serialportthread.h"

#include "serial/serialportworker.h"

#include <QDeadlineTimer>

namespace {

template<typename Signal, typename Slot>
void connectRequest(SerialPortThread *thread, Signal signal, SerialPortWorker *worker, Slot slot)
{
#ifndef QT_NO_DEBUG
    // Connected first so that it runs before the blocking call: from the serial thread that
    // call would wait for its own event loop forever.
    QObject::connect(
        thread, signal, thread,
        [thread] {
            Q_ASSERT_X(QThread::currentThread() != thread, "SerialPortThread",
                       "blocking request emitted from the serial thread");
        },
        Qt::DirectConnection);
#endif
    // Blocking queued: the emitter waits until the worker's slot has run in the serial thread,
    // which needs that thread's event loop running.
    QObject::connect(thread, signal, worker, slot, Qt::BlockingQueuedConnection);
}

} // namespace

SerialPortThread::SerialPortThread(QObject *parent)
    : QThread(parent)
{
    auto *worker = new SerialPortWorker;
    worker->moveToThread(this);
    // Deleted when the thread finishes, so the worker and its port go away in the thread they live
    // in.
    connect(this, &QThread::finished, worker, &QObject::deleteLater);

    connectRequest(this, &SerialPortThread::open, worker, &SerialPortWorker::open);
    connectRequest(this, &SerialPortThread::close, worker, &SerialPortWorker::close);
    connectRequest(this, &SerialPortThread::isOpen, worker, &SerialPortWorker::isOpen);
    connectRequest(this, &SerialPortThread::setDTR, worker, &SerialPortWorker::setDTR);
    connectRequest(this, &SerialPortThread::setRTS, worker, &SerialPortWorker::setRTS);
    connectRequest(this, &SerialPortThread::setInterval, worker, &SerialPortWorker::setInterval);
    connectRequest(this, &SerialPortThread::updateSendData, worker,
                   &SerialPortWorker::updateSendData);

    connect(worker, &SerialPortWorker::dataReceived, this, &SerialPortThread::dataReceived);
    connect(worker, &SerialPortWorker::errorOccurred, this, &SerialPortThread::errorOccurred);
    connect(worker, &SerialPortWorker::requestUpdateSendData, this,
            &SerialPortThread::requestUpdateSendData);

    // Started in the constructor, so requests can be answered as soon as the object exists.
    start(QThread::TimeCriticalPriority);
}

SerialPortThread::~SerialPortThread()
{
    // quit ends the event loop; the wait with no deadline makes sure the thread has finished
    // before this QThread object is destroyed, because destroying a running QThread is an error.
    requestInterruption();
    quit();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}
