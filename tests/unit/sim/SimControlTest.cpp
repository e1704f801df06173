// Control lines of the bus server: node IDs outside 1..127 are refused (not cut to 8 bits), "fault NODE"
// needs its option, and "fault NODE none" clears what a reset keeps.
#include <gtest/gtest.h>

#include "sim/SimCanOpenNode.h"
#include "sim/SimControl.h"
#include "sim/Simulation.h"

namespace {

TEST(SimControl, NodeIdsOutsideTheRangeAreRefused) {
  sim::Simulation& simulation = sim::Simulation::instance();
  simulation.configure(QStringLiteral("1=TXB;2=TXA"));
  ASSERT_EQ(sim::RunSimControl(simulation, QStringLiteral("fault 1 silent")), QStringLiteral("ok"));
  for (const char* line : {"reset 257", "reset 0", "reset 128", "reset -1", "fault 513 silent", "reset x"})
    EXPECT_TRUE(sim::RunSimControl(simulation, QString::fromLatin1(line)).startsWith(QLatin1String("error:")))
        << line;
  // Node 1 was not power-cycled by "reset 257": its fault is still set.
  EXPECT_TRUE(simulation.node(1)->faults().silent);
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("reset 3")),
            QStringLiteral("error: no simulated device at node 3"));
  simulation.clear();
}

TEST(SimControl, AFaultNeedsItsOptionAndNoneClearsEveryFault) {
  sim::Simulation& simulation = sim::Simulation::instance();
  simulation.configure(QStringLiteral("1=TXB"));
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("fault 1")),
            QStringLiteral("error: fault needs NODE and one OPTION, or none"));
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("fault 1 late=30")), QStringLiteral("ok"));
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("fault 1 abort=0x06020000")), QStringLiteral("ok"));
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("reset 1")), QStringLiteral("ok"));
  EXPECT_EQ(simulation.node(1)->faults().lateMs, 30u) << "a reset keeps the faults";
  EXPECT_EQ(sim::RunSimControl(simulation, QStringLiteral("fault 1 none")), QStringLiteral("ok"));
  EXPECT_EQ(simulation.node(1)->faults().lateMs, 0u);
  EXPECT_EQ(simulation.node(1)->faults().abortCode, 0u);
  simulation.clear();
}

}  // namespace
