#include "sim/SimBusServer.h"

#include <QCanBus>
#include <QVariant>
#include <algorithm>
#include <chrono>

#include "drivers/BitRateCheck.h"
#include "drivers/SocketCanBitRate.h"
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
  if (mPlugin == QLatin1String("socketcan")) {
    const uint32_t running = SocketCanRunningBitRate(mInterface);
    if (bitRate() != 0 && running != 0 && running != bitRate()) {
      mError = BitRateCheck::Mismatch(mInterface, bitRate(), running, false);
      return false;
    }
    if (running != 0) setBitRate(running);
  }
  if (bitRate() == 0) setBitRate(250000);
  QString error;
  mDevice.reset(QCanBus::instance()->createDevice(mPlugin, mInterface, &error));
  if (!mDevice) {
    mError = error.isEmpty() ? QStringLiteral("no such CAN plugin: %1").arg(mPlugin) : error;
    return false;
  }
  // Qt's SocketCAN plugin would try its default bit rate on connecting.
  mDevice->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant());
  if (!mDevice->connectDevice()) {
    mError = mDevice->errorString();
    return false;
  }
  connect(mDevice.get(), &QCanBusDevice::framesReceived, this, &SimBusServer::takeFrames);
  Simulation::instance().bus().attach(this);
  mPump.setSingleShot(true);
  connect(&mPump, &QTimer::timeout, this, [this] {
    Simulation::instance().bus().pump();
    schedulePump();
  });
  schedulePump();
  return true;
}

void SimBusServer::schedulePump() {
  Simulation& simulation = Simulation::instance();
  // A babbling node sends whenever the bus is looked at: keep looking, as a real one keeps the bus busy.
  for (const auto& node : simulation.nodes()) {
    if (node->faults().babble) {
      mPump.start(kBabbleIntervalMs);
      return;
    }
  }
  // Otherwise the bus needs a look only when a late answer falls due; idle, nothing runs at all.
  if (const auto due = simulation.bus().nextDue()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - SimBus::clock::now());
    mPump.start(int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
    return;
  }
  mPump.stop();
}

void SimBusServer::receive(const CanMsg& msg) {
  if (!mDevice || mForwarding) return;
  if (mDevice->writeFrame(FrameOfCanMsg(msg)) && onFrame) onFrame(msg, true);
}

void SimBusServer::takeFrames() {
  while (mDevice && mDevice->framesAvailable() > 0) {
    CanMsg msg;
    if (!CanMsgOfFrame(mDevice->readFrame(), msg)) continue;
    if (onFrame) onFrame(msg, false);
    Simulation::instance().bus().send(this, msg);
  }
  schedulePump();  // a request may have been given a late answer
}

}  // namespace sim
