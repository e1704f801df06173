// Adjustment objects, access codes, memory access and the J1939 switch of tCANopenDMU.

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace {

using CalibrationTest = DeviceBusFixture;

// The same bar value is coded by type: a TX-A gets an integer at 0x9124 scaled by unit and
// decimals, an M-7* and a TX-B get a float at 0x6124. The arguments of set are type, node, unit,
// decimals and, where given, the revision text.
TEST_F(CalibrationTest, InputOffsetCodings) {
  openHandBus();
  addTXA(1, 0x00020000).define(0x9124, 1, 0);
  addNode(3, kVendorIdORNA, "M-7X").define(0x6124, 1, 0);
  addTXB(2).define(0x6124, 1, 0);
  uint32_t err = 0;

  // Unit 1 keeps the value in bar and 3 decimals multiply it by 1000, so 0.5 bar is written as
  // 500.
  mDMU.set(dtTXA, 1, 1, 3);
  ASSERT_EQ(mDMU.WriteInputOffsetInBar(0.5, err), 0);
  auto frames = mSpy->requestsTo(1);
  ASSERT_EQ(frames.size(), 1u);
  // 0x22 is an expedited SDO download without a length; with a length the command byte would be
  // 0x23 for four bytes.
  EXPECT_EQ(frames[0].Data[0], 0x22);
  EXPECT_EQ(DataOf(frames[0]), 500u);
  ASSERT_EQ(mDMU.WriteInputScaling1InBar(-0.0016, err), 1);  // no 0x9121 here: an abort, rounded to -2
  EXPECT_EQ(DataOf(mSpy->requestsTo(1)[1]), uint32_t(-2));
  double v = 0;
  // The stored 500 is scaled back to 0.5, so read and write have to use the same factor.
  ASSERT_EQ(mDMU.GetInputOffsetInBar(v, err), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
  // Rounded to the nearest device step: a value that is whole in decimal stays whole, and a value between
  // two steps is not cut towards zero.
  const struct {
    uint8_t unit, decimals;
    double bar;
    // As doubles, 0.29 * 100 is 28.999999999999996 and 1.001 * 1000 is 1000.9999999999999, which a
    // plain cast would cut to 28 and 1000. 0.0125 * 1000 is exactly 12.5 and gives 13, so this
    // half goes up, not to the even 12. With unit 6, 0.5 * 14.50377 * 1000 = 7251.885 becomes
    // 7252.
    int32_t written;
  } integers[] = {{1, 2, 0.29, 29},      {1, 3, 1.001, 1001},     {1, 2, -0.29, -29},
                  {6, 3, 0.5, 7252},     {1, 3, 0.0125, 13},      {1, 3, 0.0999, 100},
                  {1, 3, -0.0999, -100}, {0, 0, 0.123456, 12346}, {6, 2, 1.0, 1450}};
  for (const auto& c : integers) {
    // Without clearing, the count of one request and index 0 below would still see the frames of
    // earlier rows.
    mSpy->clear();
    mDMU.set(dtTXA, 1, c.unit, c.decimals);
    ASSERT_EQ(mDMU.WriteInputOffsetInBar(c.bar, err), 0) << c.bar;
    ASSERT_EQ(mSpy->requestsTo(1).size(), 1u);
    EXPECT_EQ(int32_t(DataOf(mSpy->requestsTo(1)[0])), c.written) << c.bar;
  }

  // The M-7* value is converted to the unit only: 0.5 * 14.50377 = 7.251885, sent as a float with
  // its length (0x23).
  mDMU.set(dtM7X, 3, 6);
  ASSERT_EQ(mDMU.WriteInputOffsetInBar(0.5, err), 0);
  frames = mSpy->requestsTo(3);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Data[0], 0x23);
  EXPECT_EQ(DataOf(frames[0]), FloatBits(7.251885f));
  ASSERT_EQ(mDMU.GetInputOffsetInBar(v, err), 0);
  EXPECT_NEAR(v, 0.5, 1e-6);

  // A TX-B applies the decimals although it takes a float: 0.25 * 100 is sent as 25.0f, without a
  // length.
  mDMU.set(dtTXB, 2, 1, 2);
  ASSERT_EQ(mDMU.WriteInputOffsetInBar(0.25, err), 0);
  EXPECT_EQ(mSpy->requestsTo(2)[0].Data[0], 0x22);
  EXPECT_EQ(DataOf(mSpy->requestsTo(2)[0]), FloatBits(25.0f));

  // An offset that does not fit the 32-bit integer of a TX-A is refused before sending.
  mSpy->clear();
  mDMU.set(dtTXA, 1, 1, 3);
  // 3.0e6 bar with three decimals is 3e9, above the 2147483647 of a signed 32-bit integer; NaN has
  // no integer form at all.
  EXPECT_THROW(mDMU.WriteInputOffsetInBar(3.0e6, err), eSendaro);
  EXPECT_THROW(mDMU.WriteInputOffsetInBar(std::nan(""), err), eSendaro);
  EXPECT_TRUE(mSpy->seen().empty());
}

// These calls differ in where the written word comes from: the access code and the autozero send a
// fixed word, the reset sends the word the caller passes in.
TEST_F(CalibrationTest, AccessCodeAutozeroAndReset) {
  openHandBus();
  addTXA(1, 0x00020000).define(0x2200, 0, 0);
  mNodes.back()->define(0x6125, 1, 0);
  mNodes.back()->define(0x20FD, 0, 0);
  uint32_t err = 0, data = 0;

  // A TX-B is sent no access code, so result 0 here means "nothing to do", not "confirmed".
  mDMU.set(dtTXB, 1);
  EXPECT_EQ(mDMU.WriteCalibrationAccessCode(data, err), 0);
  EXPECT_TRUE(mSpy->seen().empty());
  mDMU.set(dtNoDMU, 1);
  EXPECT_THROW(mDMU.WriteCalibrationAccessCode(data, err), eSendaro);

  mDMU.set(dtTXA, 1);
  EXPECT_EQ(mDMU.WriteCalibrationAccessCode(data, err), 0);
  EXPECT_EQ(mDMU.AI_Autozero(data, err), 0);
  data = 0x1234;
  EXPECT_EQ(mDMU.ISE_Reset(data, err), 0);
  const auto frames = mSpy->requestsTo(1);
  // The spy is not cleared in this test, so the count of three also proves that the refused
  // dtNoDMU call sent nothing.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].Data[0], 0x22);
  EXPECT_EQ(DataOf(frames[0]), AccessCodes::kCalibrationAccessCode);
  EXPECT_EQ(IndexOf(frames[1]), 0x6125);
  EXPECT_EQ(DataOf(frames[1]), 0x6F72657Au);
  EXPECT_EQ(IndexOf(frames[2]), 0x20FD);
  EXPECT_EQ(DataOf(frames[2]), 0x1234u);
}

// The type decides which memories exist and how an address becomes a subindex: a TX-A uses address
// + 1, a TX-B the address itself. A memory the type does not have gives 255 without any request.
TEST_F(CalibrationTest, MemoryCellsByType) {
  openHandBus();
  OddAnswerNode& a = addTXA(1, 0x00020000);
  OnSim([&] {
    a.define(0x20FF, 0x44, 0x42, 1);
    a.define(0x20FE, 0x01, 0x17, 1);
  });
  OddAnswerNode& b = addTXB(2);
  OnSim([&] {
    b.define(0x20FF, 0x00, 0x99, 1);
    b.define(0x20FF, 0x10, 0x1FF, 2);  // a cell answering more than a byte
  });
  uint32_t err = 0;
  uint8_t v = 0;

  mDMU.set(dtTXA, 1);
  // Address 0x43 reads subindex 0x44 of 0x20FF, where the node holds 0x42.
  EXPECT_EQ(mDMU.ReadMemory(mtAWE_EEPROM, 0x43, v, err), 0);
  EXPECT_EQ(v, 0x42);
  EXPECT_EQ(mDMU.ReadMemory(mtISE_EEPROM, 0x00, v, err), 0);
  EXPECT_EQ(v, 0x17);
  EXPECT_EQ(mDMU.ReadMemory(mtEEPROM, 0x00, v, err), 255);
  // Address 255 would need subindex 256, which does not fit the subindex byte, so it is refused
  // before sending.
  EXPECT_THROW(mDMU.ReadMemory(mtAWE_EEPROM, 255, v, err), eSendaro);
  EXPECT_EQ(mSpy->requestsTo(1).size(), 2u);

  mDMU.set(dtTXB, 2);
  EXPECT_EQ(mDMU.ReadMemory(mtEEPROM, 0x00, v, err), 0);
  EXPECT_EQ(v, 0x99);
  EXPECT_EQ(mDMU.ReadMemory(mtFLASH, 0x00, v, err), 255);
  EXPECT_EQ(mDMU.WriteMemory(mtAWE_EEPROM, 0x00, 1, err), 255);
  // This throw comes after the answer: the cell returns 0x1FF, which does not fit the byte result.
  // The request therefore counts among the three below.
  EXPECT_THROW(mDMU.ReadMemory(mtEEPROM, 0x10, v, err), eSendaro);
  EXPECT_EQ(mDMU.WriteMemory(mtEEPROM, 0x00, 0x55, err), 0);
  EXPECT_EQ(OnSim([&] { return b.value(0x20FF, 0x00); }), 0x55u);
  EXPECT_EQ(mSpy->requestsTo(2).size(), 3u);

  for (tDMUType t : {dtUnknown, dtNoDMU}) {
    mDMU.set(t, 2);
    try {
      mDMU.ReadMemory(mtEEPROM, 0, v, err);
      ADD_FAILURE();
    } catch (const eSendaro& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Not supported by %1!").arg(DMUTypeName(t)));
    }
    EXPECT_THROW(mDMU.WriteMemory(mtEEPROM, 0, 0, err), eSendaro);
  }
}

// A memory write to an M-7* is a sequence of three downloads: the access code, the cell, then a
// closing 0. Each step depends on the one before it being confirmed.
TEST_F(CalibrationTest, M7XMemoryWritesUnderTheMemoryCode) {
  openHandBus();
  OddAnswerNode& m = addNode(3, kVendorIdORNA, "M-7X");
  OnSim([&] {
    m.define(0x2200, 0, 0);
    m.define(0x20FE, 0x12, 0, 1);
  });
  uint32_t err = 0;
  mDMU.set(dtM7X, 3);
  EXPECT_EQ(mDMU.WriteMemory(mtFLASH, 0x12, 0xAB, err), 0);
  EXPECT_EQ(OnSim([&] { return m.value(0x20FE, 0x12); }), 0xABu);
  auto frames = mSpy->requestsTo(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(DataOf(frames[0]), AccessCodes::kMemoryAccessCode);
  EXPECT_NE(AccessCodes::kMemoryAccessCode, AccessCodes::kConfigurationAccessCode);
  // 0x2F announces a single data byte, the size of a memory cell.
  EXPECT_EQ(frames[1].Data[0], 0x2F);
  EXPECT_EQ(DataOf(frames[2]), 0u);

  // A refused value: no closing write, the refusal is the result.
  mSpy->clear();
  OnSim([&] { m.remove(0x20FE, 0x12); });
  EXPECT_EQ(mDMU.WriteMemory(mtFLASH, 0x12, 0xAB, err), 1);
  EXPECT_EQ(mSpy->requestsTo(3).size(), 2u);

  // An access code that is not confirmed: nothing more, result 0.
  mSpy->clear();
  OnSim([&] { m.mOddWrites << OddAnswerNode::key(0x2200, 0); });
  // The result does not tell this case from a completed write; only the single request shows that
  // the cell was left alone.
  EXPECT_EQ(mDMU.WriteMemory(mtEEPROM, 0x01, 1, err), 0);
  EXPECT_EQ(mSpy->requestsTo(3).size(), 1u);
}

// The switch carries its key in the subindexes: it uploads 0x2000 once for each of four key
// characters. Only the subindex of the fourth exists on the node, so success rests on the last
// upload, and refusals before it must not end the sequence.
TEST_F(CalibrationTest, J1939SwitchSendsTheServiceKey) {
  openHandBus();
  OddAnswerNode& n = addNode(4, kVendorIdORNA, "CRVJ");
  const char* key = AccessCodes::kJ1939ServiceKey;
  OnSim([&] { n.define(0x2000, uint8_t(key[3]), 0, 1, sim::SimCanOpenNode::Access::ReadOnly); });
  mDMU.set(dtCRV_J1939, 4);
  EXPECT_TRUE(mDMU.SwitchJ1939toCANopen());
  const auto frames = mSpy->requestsTo(4);
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frames[i].Data[0], 0x40);
    EXPECT_EQ(IndexOf(frames[i]), 0x2000);
    EXPECT_EQ(frames[i].Data[3], uint8_t(key[i]));
  }
  // With the last subindex gone too, no upload succeeds and the switch reports false.
  OnSim([&] { n.remove(0x2000, uint8_t(key[3])); });
  mDMU.set(dt6400_J1939, 4);
  EXPECT_FALSE(mDMU.SwitchJ1939toCANopen());
}

}  // namespace
