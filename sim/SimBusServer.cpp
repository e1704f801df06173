#include "sim/SimBusServer.h"

#include <QCanBus>
#include <cstring>

#include "sim/Simulation.h"

namespace sim {

SimBusServer::SimBusServer(const QString& plugin, const QString& interfaceName, uint32_t bitRate,
                           QObject* parent)
    : QObject(parent), mPlugin(plugin), mInterface(interfaceName) {
  setBitRate(bitRate);
}

SimBusServer::~SimBusServer() {
  Simulation::instance().bus().detach(this);
  if (mDevice) mDevice->disconnectDevice();
}

bool SimBusServer::start() {
  QString error;
  mDevice.reset(QCanBus::instance()->createDevice(mPlugin, mInterface, &error));
  if (!mDevice) {
    mError = error.isEmpty() ? QStringLiteral("no such CAN plugin: %1").arg(mPlugin) : error;
    return false;
  }
  if (!mDevice->connectDevice()) {
    mError = mDevice->errorString();
    return false;
  }
  connect(mDevice.get(), &QCanBusDevice::framesReceived, this, &SimBusServer::takeFrames);
  Simulation::instance().bus().attach(this);
  // Late answers and babbling nodes need the bus to be looked at now and then.
  connect(&mPump, &QTimer::timeout, this, [] { Simulation::instance().bus().pump(); });
  mPump.start(2);
  return true;
}

void SimBusServer::receive(const CanMsg& msg) {
  if (!mDevice || mForwarding) return;
  QCanBusFrame frame(msg.MsgType & MSGTYPE_RTR ? QCanBusFrame::RemoteRequestFrame : QCanBusFrame::DataFrame);
  frame.setFrameId(msg.Id);
  frame.setExtendedFrameFormat(msg.MsgType & MSGTYPE_EXTENDED);
  frame.setPayload(QByteArray(reinterpret_cast<const char*>(msg.Data), qMin<int>(msg.Len, 8)));
  mDevice->writeFrame(frame);
}

void SimBusServer::takeFrames() {
  while (mDevice && mDevice->framesAvailable() > 0) {
    const QCanBusFrame frame = mDevice->readFrame();
    if (!frame.isValid() || frame.frameType() == QCanBusFrame::ErrorFrame) continue;
    CanMsg msg;
    msg.Id = frame.frameId();
    msg.MsgType = (frame.hasExtendedFrameFormat() ? MSGTYPE_EXTENDED : 0) |
                  (frame.frameType() == QCanBusFrame::RemoteRequestFrame ? MSGTYPE_RTR : 0);
    const QByteArray payload = frame.payload();
    msg.Len = uint8_t(qMin<qsizetype>(payload.size(), 8));
    std::memcpy(msg.Data, payload.constData(), msg.Len);
    Simulation::instance().bus().send(this, msg);
  }
}

}  // namespace sim
