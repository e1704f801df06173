/*
 * Keeps the process-wide counters behind the scoped bus guards.
 */
#include "can/tBusExchange.h"

int tBusExchange::sExchanges = 0;
int tBusExchange::sHolds = 0;

tBusExchange::tBusExchange() {
  if (sExchanges > 0) return;
  ++sExchanges;
  mAcquired = true;
}

tBusExchange::~tBusExchange() {
  // A refused exchange raised no count, so it must not lower one.
  if (mAcquired) --sExchanges;
}

bool tBusExchange::Running() {
  return sExchanges > 0;
}

bool tBusExchange::Busy() {
  return sExchanges > 0 || sHolds > 0;
}

tBusHold::tBusHold() {
  ++tBusExchange::sHolds;
}

tBusHold::~tBusHold() {
  --tBusExchange::sHolds;
}
