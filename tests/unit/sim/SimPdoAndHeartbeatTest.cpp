// The simulated transmitters act on their PDO, SYNC, heartbeat and guarding settings as real ones do.
#include <bit>
#include <chrono>

#include "SimTransmitterBus.h"

namespace {

using PdoBus = SimTransmitterBus;
using clock_type = std::chrono::steady_clock;

uint32_t Bytes(const CanMsg& m, int at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(m.Data[at + i]) << (8 * i);
  return v;
}

// Collects the frames with the given identifier that arrive within ms milliseconds.
std::vector<CanMsg> Collect(tCANopenPEAK& master, uint32_t id, uint32_t ms) {
  std::vector<CanMsg> got;
  CanMsg m;
  const auto end = clock_type::now() + std::chrono::milliseconds(ms);
  while (clock_type::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
    if (master.WaitForFrame([&](const CanMsg& f) { return f.Id == id && f.MsgType == 0; },
                            uint32_t(std::max<long long>(left, 1)), m))
      got.push_back(m);
  }
  return got;
}

TEST_F(PdoBus, PdoContentsFollowTheMappingObjects) {
  openBus(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  for (uint8_t id = 1; id <= 3; ++id) {
    SCOPED_TRACE(int(id));
    transmitter(id)->setAppliedPressureBar(3.25);
    mAdapter.mNodeID = id;
    ASSERT_EQ(mAdapter.StartNode(), 0u);
    const uint32_t entry = read(id, 0x1A00, 1);
    const CanMsg pdo = transmitter(id)->mappedPdo();
    ASSERT_EQ(pdo.Len, (entry & 0xFF) / 8);
    // A tool that decodes by the mapping reads what an upload of the mapped object gives.
    EXPECT_EQ(Bytes(pdo, 0, 4), read(id, uint16_t(entry >> 16), uint8_t(entry >> 8)));
  }
  // Another mapping: the 16-bit field value instead of the pressure.
  uint32_t v = 0x71000110;
  ASSERT_EQ(write(1, 0x1A00, 1, v), SDO_OK);
  OnSim([&] { transmitter(1)->setAppliedPressureBar(5.0); });
  const CanMsg field = OnSim([this] { return transmitter(1)->mappedPdo(); });
  EXPECT_EQ(field.Len, 2);
  EXPECT_EQ(Bytes(field, 0, 2), read(1, 0x7100, 1));
  EXPECT_EQ(Bytes(field, 0, 2), 35000u);
  // No mapped object: an empty PDO.
  v = 0;
  ASSERT_EQ(write(1, 0x1A00, 0, v), SDO_OK);
  EXPECT_EQ(OnSim([this] { return transmitter(1)->mappedPdo(); }).Len, 0);
}

TEST_F(PdoBus, SyncEveryNthAndRemoteRequestWhileOperational) {
  openBus(QStringLiteral("1=TXB"));
  uint32_t v = 3;
  ASSERT_EQ(write(1, 0x1800, 2, v), SDO_OK);  // every third SYNC
  // Counts the PDOs that answer n SYNCs.
  auto syncs = [&](int n) {
    int pdos = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(mAdapter.SYNC(), 0u);
      CanMsg m;
      if (mAdapter.WaitForFrame([](const CanMsg& f) { return f.Id == 0x181; }, 5, m)) ++pdos;
    }
    return pdos;
  };
  EXPECT_EQ(syncs(6), 0) << "pre-operational: no PDO";
  mAdapter.mNodeID = 1;
  ASSERT_EQ(mAdapter.StartNode(), 0u);
  EXPECT_EQ(syncs(9), 3);
  CanMsg rtr;
  rtr.Id = 0x181;
  rtr.MsgType = MSGTYPE_RTR;
  ASSERT_EQ(mAdapter.WriteFrame(rtr), 0u);
  CanMsg answer;
  EXPECT_TRUE(
      mAdapter.WaitForFrame([](const CanMsg& f) { return f.Id == 0x181 && f.MsgType == 0; }, 50, answer));
  ASSERT_EQ(mAdapter.StopNode(), 0u);
  ASSERT_EQ(mAdapter.WriteFrame(rtr), 0u);
  EXPECT_FALSE(
      mAdapter.WaitForFrame([](const CanMsg& f) { return f.Id == 0x181 && f.MsgType == 0; }, 30, answer))
      << "stopped: no PDO";
}

TEST_F(PdoBus, EventTimerSendsThePdoPeriodically) {
  openBus(QStringLiteral("1=TXB"));
  uint32_t v = 40;
  ASSERT_EQ(write(1, 0x1800, 5, v), SDO_OK);  // type 254 by default
  EXPECT_TRUE(Collect(mAdapter, 0x181, 120).empty()) << "pre-operational: nothing";
  mAdapter.mNodeID = 1;
  ASSERT_EQ(mAdapter.StartNode(), 0u);
  // Six PDOs come, one event time apart at the least (a busy machine can only make them later).
  const auto started = clock_type::now();
  size_t pdos = 0;
  CanMsg m;
  while (pdos < 6 && clock_type::now() - started < std::chrono::seconds(10))
    pdos += mAdapter.WaitForFrame([](const CanMsg& f) { return f.Id == 0x181 && f.MsgType == 0; }, 100, m);
  ASSERT_EQ(pdos, 6u);
  EXPECT_GE(clock_type::now() - started, std::chrono::milliseconds(5 * 40 - 10));
  v = 0;
  ASSERT_EQ(write(1, 0x1800, 5, v), SDO_OK);
  Collect(mAdapter, 0x181, 20);  // sent before the write, waiting in the adapter's queue
  EXPECT_TRUE(Collect(mAdapter, 0x181, 100).empty()) << "event timer 0: no timed PDO";
}

TEST_F(PdoBus, HeartbeatCarriesTheStateAndGuardingToggles) {
  openBus(QStringLiteral("1=TXB"));
  EXPECT_TRUE(Collect(mAdapter, 0x701, 80).empty()) << "0x1017 = 0: no heartbeat";
  uint32_t v = 30;
  ASSERT_EQ(write(1, 0x1017, 0, v), SDO_OK);
  std::vector<CanMsg> beats = Collect(mAdapter, 0x701, 200);
  EXPECT_GE(beats.size(), 4u);
  EXPECT_LE(beats.size(), 8u);
  ASSERT_FALSE(beats.empty());
  EXPECT_EQ(beats.back().Len, 1);
  EXPECT_EQ(beats.back().Data[0], 0x7F) << "pre-operational";
  mAdapter.mNodeID = 1;
  ASSERT_EQ(mAdapter.StartNode(), 0u);
  beats = Collect(mAdapter, 0x701, 80);
  ASSERT_FALSE(beats.empty());
  EXPECT_EQ(beats.back().Data[0], 0x05) << "operational";

  // Guarding: the state with a toggle bit that alternates.
  v = 0;
  ASSERT_EQ(write(1, 0x1017, 0, v), SDO_OK);
  // Heartbeats sent before the stop wait in the adapter's queue ahead of the answer to the write (more of
  // them the busier the machine): they are no answers to the guarding requests.
  Collect(mAdapter, 0x701, 20);
  CanMsg guard;
  guard.Id = 0x701;
  guard.MsgType = MSGTYPE_RTR;
  uint8_t answers[3] = {};
  for (uint8_t& a : answers) {
    ASSERT_EQ(mAdapter.WriteFrame(guard), 0u);
    CanMsg m;
    ASSERT_TRUE(
        mAdapter.WaitForFrame([](const CanMsg& f) { return f.Id == 0x701 && f.MsgType == 0; }, 50, m));
    a = m.Data[0];
  }
  EXPECT_EQ(answers[0], 0x05);
  EXPECT_EQ(answers[1], 0x85);
  EXPECT_EQ(answers[2], 0x05);
}

TEST_F(PdoBus, ResetCommunicationReloadsTheStoredCommunicationParameters) {
  openBus(QStringLiteral("1=TXB;2=TXA"));
  for (uint8_t id = 1; id <= 2; ++id) {
    SCOPED_TRACE(int(id));
    uint32_t v = 100;
    ASSERT_EQ(write(id, 0x1017, 0, v), SDO_OK);
    v = 300;
    ASSERT_EQ(write(id, 0x1800, 5, v), SDO_OK);
    v = 5;
    ASSERT_EQ(write(id, 0x1800, 2, v), SDO_OK);
    mAdapter.mNodeID = id;
    ASSERT_EQ(mAdapter.ResetCommunication(), 0u);
    EXPECT_EQ(read(id, 0x1017, 0), 0u) << "unsaved: gone";
    EXPECT_EQ(read(id, 0x1800, 5), 1000u);
    EXPECT_EQ(read(id, 0x1800, 2), 254u);

    v = 100;
    ASSERT_EQ(write(id, 0x1017, 0, v), SDO_OK);
    v = 0x65766173;
    ASSERT_EQ(write(id, 0x1010, 1, v, 4), SDO_OK);
    ASSERT_EQ(mAdapter.ResetCommunication(), 0u);
    EXPECT_EQ(read(id, 0x1017, 0), 100u) << "stored: kept";
  }
}

TEST_F(PdoBus, AutoOperationalAfterPowerUp) {
  openBus(QStringLiteral("1=TXB;3=M7X"));
  for (uint8_t id : {1, 3}) {
    SCOPED_TRACE(int(id));
    uint32_t v = 1;
    ASSERT_EQ(write(id, 0x2330, 0, v), SDO_OK);
    v = 0x65766173;
    ASSERT_EQ(write(id, 0x1010, 1, v, 4), SDO_OK);
    node(id)->powerCycle();
    EXPECT_EQ(node(id)->nmtState(), sim::SimCanOpenNode::NmtState::Operational);
    v = 0;
    ASSERT_EQ(write(id, 0x2330, 0, v), SDO_OK);
    v = 0x65766173;
    ASSERT_EQ(write(id, 0x1010, 1, v, 4), SDO_OK);
    node(id)->powerCycle();
    EXPECT_EQ(node(id)->nmtState(), sim::SimCanOpenNode::NmtState::PreOperational);
  }
}

}  // namespace
