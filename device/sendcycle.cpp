// What happens to received bytes, and the host frame answered to every tick of the transport.

#include "ui/mainwindow.h"

#include "ui_mainwindow.h"

#include "device/framereceiver.h"
#include "device/hostframe.h"
#include "serial/serialportthread.h"

#include "ui/combobox.h"
#include "ui/doublespinbox.h"

#include <QCheckBox>

namespace {

// One receive state for the whole program: never reset, so a frame cut by a close is continued
// by the bytes of the next connection.
FrameReceiver receiver;

} // namespace

void MainWindow::onDataReceived(const QByteArray &dataArray)
{
    // Bytes read before a close may still be queued for us; they are dropped whole.
    if (!serial || !serial->isOpen())
        return;
    receiver.feed(dataArray.constData(), std::size_t(dataArray.size()),
                  [this](const FrameReceiver::Frame &frame) {
                      if (frame.accepted) {
                          parseFrame(frame.bytes);
                          return;
                      }
                      showMessage(
                          tr("Communication Protocol Mismatch") +
                              QString::asprintf(" [%02X][%02X]", FrameVersion, frame.version()),
                          1);
                  });
}

void MainWindow::onRequestUpdateSendData()
{
    if (!serial || !serial->isOpen())
        return;
    QByteArray frame(FrameSize, '\0');
    buildFrame(reinterpret_cast<uchar *>(frame.data()));
    serial->updateSendData(frame);
}

void MainWindow::buildFrame(uchar *frame)
{
    ParamValues params;
    // The widgets are read anew for every upload frame, so edits made meanwhile go out too.
    if (frameType == quint8(FrameType::ParamUpload)) {
        for (int i = 0; i < ParamRowCount; ++i) {
            if (i < revsList.size())
                params.revs[i] = revsList.at(i).second->checkState() != Qt::Unchecked;
            if (i < chanList.size())
                params.chan[i] = chanList.at(i).second->currentIndex();
            if (i < scalList.size())
                params.scal[i] = scalList.at(i).second->value();
            if (i < zeroList.size())
                params.zero[i] = zeroList.at(i).second->value();
        }
        if (!protList.isEmpty())
            params.prot = protList.first().second->currentIndex();
    }
    writeHostFrame(frame, commandCode, frameType, params);
}
