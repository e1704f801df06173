#include "drivers/SimChannel.h"

#include <stdexcept>

#include "sim/Simulation.h"

uint32_t SimChannel::open(uint32_t bitRate) {
  sim::Simulation& simulation = sim::Simulation::instance();
  // A plain "sim" keeps devices set up by the program (or the demo bus); a list replaces them
  // unless the same list is already running, so that a close and open keeps the devices' state.
  const bool replace =
      mDevices.isEmpty() ? !simulation.configured() : simulation.devicesText() != mDevices.trimmed();
  if (replace) {
    try {
      simulation.configure(mDevices);
    } catch (const std::exception& e) {
      mError = QStringLiteral("Simulated devices: %1").arg(QString::fromStdString(e.what()));
      return CAN_ERR_ILLPARAMVAL;
    }
  }
  mPort = std::make_unique<sim::SimPort>(simulation.bus());
  mPort->setBitRate(bitRate);
  return CAN_ERR_OK;
}

uint32_t SimChannel::close() {
  mPort.reset();
  return CAN_ERR_OK;
}

uint32_t SimChannel::status() {
  return mPort ? mPort->status() : CAN_ERR_ILLCLIENT;
}

uint32_t SimChannel::write(const CanMsg& msg) {
  return mPort ? mPort->write(msg) : CAN_ERR_ILLCLIENT;
}

uint32_t SimChannel::read(CanMsg& msg) {
  return mPort ? mPort->read(msg) : CAN_ERR_QRCVEMPTY;
}

uint32_t SimChannel::readTimeout(CanMsg& msg, uint32_t timeoutMs) {
  return mPort ? mPort->readTimeout(msg, timeoutMs) : CAN_ERR_QRCVEMPTY;
}

void SimChannel::wake() {
  if (mPort) mPort->wake();
}
