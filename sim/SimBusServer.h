#pragma once

#include <QCanBusDevice>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "sim/SimEndpoint.h"

namespace sim {

// Serves the process's simulated devices on a Qt CAN bus (normally Qt's virtual bus, shared by
// several processes): frames from the bus reach the simulated devices, their answers go back out.
class SimBusServer : public QObject, public SimEndpoint {
  Q_OBJECT
 public:
  // bitRate 0: the rate a SocketCAN interface runs at (250 kbit/s where there is none to read).
  SimBusServer(const QString& plugin, const QString& interfaceName, uint32_t bitRate,
               QObject* parent = nullptr);
  ~SimBusServer() override;

  // Connects to the bus, never setting its bit rate: a SocketCAN interface is served at the rate it runs
  // at, and a bit rate asked for that differs from it is refused. False with errorString() on failure;
  // bitRate() then tells the rate served at.
  bool start();
  QString errorString() const { return mError; }

  void receive(const CanMsg& msg) override;

  // Every frame the server puts on the bus (transmitted) and every frame it takes from it, as it passes.
  std::function<void(const CanMsg& msg, bool transmitted)> onFrame;

  // Arms the pump for the next thing that needs the bus looked at (a late answer falling due, a
  // babbling node); stops it when there is none, so that an idle server costs nothing. Called after
  // frames came in and after each control line.
  void schedulePump();
  bool pumpScheduled() const { return mPump.isActive(); }

 private:
  static constexpr int kBabbleIntervalMs = 2;

  void takeFrames();

  QString mPlugin, mInterface, mError;
  std::unique_ptr<QCanBusDevice> mDevice;
  QTimer mPump;
  bool mForwarding = false;
};

}  // namespace sim
