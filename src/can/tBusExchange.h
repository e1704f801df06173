#pragma once

// One bus exchange at a time, for the whole process.
//
// Every wait for an answer may let the window run its timers (the Qt channels run the event loop while
// they wait), so a timer tick can start inside another exchange. An exchange takes the bus for its
// duration with a tBusExchange; one that finds the bus taken does not go onto the bus. Operations made
// of many exchanges that read frames between them (a bus search, a programming pass) can hold the bus
// with a tBusHold, so that timer ticks skip their turn for the whole operation, while the operation's
// own exchanges still run.
class tBusExchange {
 public:
  tBusExchange();
  ~tBusExchange();
  tBusExchange(const tBusExchange&) = delete;
  tBusExchange& operator=(const tBusExchange&) = delete;

  // False when another exchange was running: this one must not touch the bus.
  bool acquired() const { return mAcquired; }

  // An exchange is running (its request is out, its answer not yet in).
  static bool Running();
  // An exchange is running or an operation holds the bus: a timer tick skips its turn.
  static bool Busy();

 private:
  friend class tBusHold;
  bool mAcquired = false;
  static int sExchanges;
  static int sHolds;
};

// Holds the bus for an operation of several exchanges (see tBusExchange). Holds nest.
class tBusHold {
 public:
  tBusHold();
  ~tBusHold();
  tBusHold(const tBusHold&) = delete;
  tBusHold& operator=(const tBusHold&) = delete;
};
