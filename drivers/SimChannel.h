/*
 * Forwards driver calls to a port that a successful open creates and close destroys; the simulated
 * bus itself outlives the channel.
 */
#pragma once

#include <memory>

#include "drivers/CanChannel.h"
#include "sim/SimPort.h"

// The built-in simulation: a port on the process's simulated bus.
class SimChannel : public CanChannel {
 public:
  explicit SimChannel(const QString& devices) : mDevices(devices) {}
  uint32_t open(uint32_t bitRate) override;
  uint32_t close() override;
  uint32_t status() override;
  uint32_t write(const CanMsg& msg) override;
  uint32_t read(CanMsg& msg) override;
  uint32_t readTimeout(CanMsg& msg, uint32_t timeoutMs) override;
  void wake() override;

 private:
  // Empty for plain "sim": open then keeps a simulation already configured.
  QString mDevices;
  std::unique_ptr<sim::SimPort> mPort;
};
