#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

#include "sim/Simulation.h"

// While a channel is open, the bus thread runs the simulation: it delivers frames, lets the nodes act
// and feeds the recorders attached to the bus. A test looks at or changes the simulation (a node, its
// faults, the bus, a recorder's frames, a node it builds) only inside OnSim, which holds the bus's lock
// meanwhile. pWork takes the simulation or nothing; what it returns is returned by value. The lock is
// recursive, so OnSim may be nested.
template <class Work>
auto OnSim(Work&& pWork) {
  sim::Simulation& simulation = sim::Simulation::instance();
  std::lock_guard lock(simulation.bus().mutex());
  if constexpr (std::is_invocable_v<Work, sim::Simulation&>)
    return std::forward<Work>(pWork)(simulation);
  else
    return std::forward<Work>(pWork)();
}
