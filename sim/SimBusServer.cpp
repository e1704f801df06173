#include "sim/SimBusServer.h"

#include <QCanBus>

#include "sim/CanFrameConversion.h"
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
  mDevice->writeFrame(FrameOfCanMsg(msg));
}

void SimBusServer::takeFrames() {
  while (mDevice && mDevice->framesAvailable() > 0) {
    CanMsg msg;
    if (CanMsgOfFrame(mDevice->readFrame(), msg)) Simulation::instance().bus().send(this, msg);
  }
}

}  // namespace sim
