// Measurement, settings, diagnosis and storage accessors of tCANopenDMU.

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace {

using ObjectsTest = DeviceBusFixture;

// Three codings of one measurement: a TX-A sends an integer scaled by its decimals, a TX-B a float
// that the decimals still apply to, an M-7* a float that is already in its unit. Float values are
// rounded to five decimal places.
TEST_F(ObjectsTest, PressureValueCodings) {
  openHandBus();
  addTXA(1, 0x00020000);                                  // 12345 with three decimals
  addTXB(2).setValue(0x6130, 1, FloatBits(1.23456789f));  // float, two decimals below
  addNode(3, kVendorIdORNA, "M-7X").define(0x6130, 1, FloatBits(1.23456789f));
  uint32_t err = 0;
  double v = 0;

  mDMU.set(dtTXA, 1, 1, 3);
  ASSERT_EQ(mDMU.GetPressureValue(v, err), 0);
  EXPECT_DOUBLE_EQ(v, 12.345);
  mDMU.set(dtTXB, 2, 1, 2);
  ASSERT_EQ(mDMU.GetPressureValue(v, err), 0);
  // 1.23456789 / 100 = 0.0123456789, rounded to 0.01235.
  EXPECT_DOUBLE_EQ(v, 0.01235);
  mDMU.set(dtM7X, 3, 6, 2);  // decimals do not apply to an M-7*
  ASSERT_EQ(mDMU.GetPressureValue(v, err), 0);
  EXPECT_DOUBLE_EQ(v, 1.23457);
  ASSERT_EQ(mDMU.GetPressureValueInBar(v, err), 0);
  // The bar value is formed from the rounded 1.23457, not from the raw float, so rounding has to
  // come before the conversion.
  EXPECT_DOUBLE_EQ(v, 1.23457 / 14.50377);

  mDMU.set(dtCRV_J1939, 3);
  EXPECT_THROW(mDMU.GetPressureValue(v, err), eSendaro);
}

// A refused read hands its abort code to the caller so that the display can show the abort text.
TEST_F(ObjectsTest, PressureInBarFailures) {
  openHandBus();
  addTXB(2).remove(0x6130, 1);
  uint32_t err = 0;
  double v = 0;
  mDMU.set(dtTXB, 2);
  // On an abort (result 1) the output carries the abort code instead of a pressure. A double holds
  // any 32-bit value exactly, so casting back gives the same code. Callers must check the result
  // before using the value.
  EXPECT_EQ(mDMU.GetPressureValueInBar(v, err), 1);
  EXPECT_EQ(uint32_t(v), sim::SimCanOpenNode::kAbortNoObject);
  mDMU.set(dtTXB, 9);
  // Node 9 does not exist, so the read times out (result 3); there is no abort code to hand over
  // and the output is -273.0.
  EXPECT_EQ(mDMU.GetPressureValueInBar(v, err), 3);
  EXPECT_EQ(v, -273.0);
}

// Whether a temperature is read depends on the type and, for a TX-A, on the revision as well. The
// fifth argument of set supplies the revision text that a connect would otherwise have read.
TEST_F(ObjectsTest, TemperatureByTypeAndRevision) {
  openHandBus();
  addTXA(1, 0x00020000);
  addNode(3, kVendorIdORNA, "M-7X").define(0x6130, 2, FloatBits(21.5f));
  uint32_t err = 0;
  double t = 0;
  mDMU.set(dtTXA, 1, 1, 3, "02.00");
  ASSERT_EQ(mDMU.GetTemperature(t, err), 0);
  EXPECT_DOUBLE_EQ(t, 22.5);
  mDMU.set(dtM7X, 3);
  ASSERT_EQ(mDMU.GetTemperature(t, err), 0);
  EXPECT_DOUBLE_EQ(t, 21.5);

  mSpy->clear();
  mDMU.set(dtTXB, 2);
  // A TX-B has no temperature here: the result is 0, nothing is sent, and -273.0 marks the missing
  // value. A caller that looks only at the result would take it for a reading.
  EXPECT_EQ(mDMU.GetTemperature(t, err), 0);
  EXPECT_EQ(t, -273.0);
  EXPECT_TRUE(mSpy->seen().empty());

  mDMU.set(dtTXA, 1, 1, 3, "01.09");
  try {
    mDMU.GetTemperature(t, err);
    FAIL();
  } catch (const eSendaro& e) {
    EXPECT_EQ(e.message(), "Temperatur-Objekt wird erst ab Version 2 unterstützt!");
  }
  EXPECT_TRUE(mSpy->seen().empty());
}

// Each accessor checks the type, and where needed the revision, before it builds a request. Node 1
// is not on the bus, but a request to it would still reach the spy, so the empty list at the end
// covers all rows.
TEST_F(ObjectsTest, TypeErrorsComeBeforeAnyTraffic) {
  openHandBus();
  uint32_t err = 0;
  uint32_t u = 0;
  uint8_t b = 0;
  float f = 0;
  bool flag = false;
  double d = 0;
  QString s;
  const struct {
    tDMUType type;
    QString revision;
    std::function<void()> call;
    QString message;
  } cases[] = {
      {dtTXA, "02.00", [&] { mDMU.GetPressureADValue(u, err); }, "DMU Type not supported!"},
      {dtNoDMU, "", [&] { mDMU.GetPressureADValue(u, err); }, "Unknown DMU Type!"},
      {dtTXA, "01.09", [&] { mDMU.GetFilterType(b, err); }, "DMU Type not supported!"},
      {dtTXB, "", [&] { mDMU.GetFilterConstantTXA(f, err); }, "DMU Type not supported!"},
      {dtTXA, "02.00", [&] { mDMU.GetAutoOperational(flag, err); }, "DMU Type not supported!"},
      {dtTXB, "", [&] { mDMU.GetKopfNr(s, err); }, "Not supported by TX-B!"},
      {dt6400_CAN, "", [&] { mDMU.GetKopfNr(s, err); }, "Not supported by Q6400!"},
      {dtUnknown, "", [&] { mDMU.GetHerstelldatum(s, err); }, "Unknown DMU Type!"},
      {dtCRV_J1939, "", [&] { mDMU.SetNodeID(5); }, "Unknown DMU Type!"},
      {dtTXB, "", [&] { mDMU.SwitchJ1939toCANopen(); }, "DMU Type not supported!"},
      {dtTXAV1, "", [&] { mDMU.WriteInputOffsetInBar(1.0, err); }, "unknown DMU Type!"},
      {dtTXAV1, "", [&] { mDMU.GetInputOffsetInBar(d, err); }, "Unknown DMU Type!"},
  };
  for (const auto& c : cases) {
    mDMU.set(c.type, 1, 1, 0, c.revision);
    try {
      c.call();
      ADD_FAILURE() << c.message.toStdString();
    } catch (const eSendaro& e) {
      // The texts are compared exactly, including case: writing the input offset says "unknown DMU
      // Type!" and reading it "Unknown DMU Type!".
      EXPECT_EQ(e.message(), c.message);
    }
  }
  EXPECT_TRUE(mSpy->seen().empty());
}

// A setter updates its cached value only when the node confirms the write. The result alone does
// not show this, since an answer that is no confirmation also gives 0.
TEST_F(ObjectsTest, SettersCacheOnlyAnsweredWrites) {
  openHandBus();
  OddAnswerNode& n = addTXB(2);
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(2, err, mPrompter));
  ASSERT_EQ(mDMU.EventTimer(), 100);

  ASSERT_EQ(mDMU.SetEventTimer(250, err), 0);
  EXPECT_EQ(mDMU.EventTimer(), 250);
  EXPECT_EQ(OnSim([&] { return n.value(0x1800, 5); }), 250u);

  OnSim([&] {
    // Writes to the listed objects now get an odd answer instead of a confirmation, so the three
    // setters below must keep 250, 254 and false.
    n.mOddWrites << OddAnswerNode::key(0x1800, 5) << OddAnswerNode::key(0x1800, 2)
                 << OddAnswerNode::key(0x2330, 0);
  });
  EXPECT_EQ(mDMU.SetEventTimer(100, err), 0);
  EXPECT_EQ(mDMU.EventTimer(), 250);
  EXPECT_EQ(mDMU.SetTransmissionType(1, err), 0);
  EXPECT_EQ(mDMU.TransmissionType(), 254);
  EXPECT_EQ(mDMU.SetAutoOperational(true, err), 0);
  EXPECT_FALSE(mDMU.AutoOperational());

  // Two cases at once: the transmission type is now refused outright, giving result 1 and an
  // unchanged cache, while the auto-operational write is confirmed again and is cached.
  OnSim([&] {
    n.remove(0x1800, 2);
    n.mOddWrites.clear();
  });
  EXPECT_EQ(mDMU.SetTransmissionType(1, err), 1);
  EXPECT_EQ(mDMU.TransmissionType(), 254);
  EXPECT_EQ(mDMU.SetAutoOperational(true, err), 0);
  EXPECT_TRUE(mDMU.AutoOperational());
}

// The low bits of an expedited download's command byte carry the length: 0x23 for four bytes, plus
// 4 for each unused byte. The two-byte event timer thus gives 0x2B on an M-7*, while a TX-B gets
// 0x22 whatever the size.
TEST_F(ObjectsTest, OnlyTheM7XGetsSizedDownloads) {
  openHandBus();
  addTXB(2);
  addNode(3, kVendorIdORNA, "M-7X").define(0x1800, 5, 0, 2);
  uint32_t err = 0;
  mDMU.set(dtTXB, 2);
  mDMU.SetEventTimer(100, err);
  mDMU.set(dtM7X, 3);
  mDMU.SetEventTimer(100, err);
  ASSERT_EQ(mSpy->requestsTo(2).size(), 1u);
  ASSERT_EQ(mSpy->requestsTo(3).size(), 1u);
  EXPECT_EQ(mSpy->requestsTo(2)[0].Data[0], 0x22);
  EXPECT_EQ(mSpy->requestsTo(3)[0].Data[0], 0x2B);
}

// Storing and restoring wait longer than other requests. The time-out is a member shared by all
// requests, so it must be back at 30 after each call, whether the call succeeded or not.
TEST_F(ObjectsTest, StorageRaisesTheTimeoutForItsWrite) {
  openHandBus();
  OddAnswerNode& n = addTXB(2);
  mDMU.set(dtTXB, 2);
  OnSim([&] { n.faults().lateMs = 100; });  // later than the normal time-out, well within 1500 ms
  uint32_t err = 0;
  EXPECT_EQ(mDMU.StoreParameters(err), 0);
  EXPECT_EQ(mDMU.mTimeout, 30);
  EXPECT_EQ(mDMU.RestoreParameters(err), 0);
  EXPECT_EQ(mDMU.mTimeout, 30);
  ASSERT_EQ(mSpy->requestsTo(2).size(), 2u);
  EXPECT_EQ(mSpy->requestsTo(2)[0].Data[0], 0x22);  // a download like any other: no size but to an M-7*
  // The text goes out with its first character in the lowest byte: 0x65766173 is sent as 73 61 76
  // 65, "save". In the same way 0x64616F6C is "load".
  EXPECT_EQ(DataOf(mSpy->requestsTo(2)[0]), 0x65766173u);
  EXPECT_EQ(mSpy->requestsTo(2)[1].Data[0], 0x22);
  EXPECT_EQ(DataOf(mSpy->requestsTo(2)[1]), 0x64616F6Cu);
  OnSim([&] {
    n.faults().lateMs = 0;
    n.remove(0x1010, 1);
  });
  // A refused store takes the failure path: the abort code stays readable through LastAnswerData,
  // and the time-out is still put back.
  EXPECT_EQ(mDMU.StoreParameters(err), 1);
  EXPECT_EQ(mDMU.LastAnswerData(), sim::SimCanOpenNode::kAbortNoObject);
  EXPECT_EQ(mDMU.mTimeout, 30);

  // The M-7* gets "save" and "load" with their length.
  addNode(3, kVendorIdORNA, "M-7X");
  mDMU.set(dtM7X, 3);
  EXPECT_EQ(mDMU.StoreParameters(err), 0);
  EXPECT_EQ(mDMU.RestoreParameters(err), 0);
  ASSERT_EQ(mSpy->requestsTo(3).size(), 2u);
  EXPECT_EQ(mSpy->requestsTo(3)[0].Data[0], 0x23);
  EXPECT_EQ(mSpy->requestsTo(3)[1].Data[0], 0x23);
}

// Node ID and bit rate are stored differently by type: in cells 0x45 and 0x44 of 0x20FF on a TX-A,
// in objects 0x2320 and 0x2321 on a TX-B and an M-7*, where the M-7* also needs an access code
// first.
TEST_F(ObjectsTest, NodeIdAndBitRateByType) {
  openHandBus();
  addTXA(1, 0x00020000).define(0x20FF, 0x45, 1, 1);
  mNodes.back()->define(0x20FF, 0x44, 3, 1);
  addTXB(2).define(0x2320, 0, 2, 1);
  mNodes.back()->define(0x2321, 0, 3, 1);
  OddAnswerNode& m = addNode(3, kVendorIdORNA, "M-7X");
  OnSim([&] {
    m.define(0x2200, 0, 0);
    m.define(0x2320, 0, 3, 1);
    m.define(0x2321, 0, 3, 1);
  });

  mDMU.set(dtTXA, 1);
  EXPECT_EQ(mDMU.SetNodeID(20), 0);
  EXPECT_EQ(mDMU.SetBitRate(5), 0);
  EXPECT_EQ(mNodes[0]->value(0x20FF, 0x45), 20u);
  EXPECT_EQ(mNodes[0]->value(0x20FF, 0x44), 5u);
  mDMU.set(dtTXB, 2);
  EXPECT_EQ(mDMU.SetNodeID(21), 0);
  EXPECT_EQ(mNodes[1]->value(0x2320, 0), 21u);

  // A node ID or bit-rate index the bus cannot use is refused before it reaches the device's memory.
  mSpy->clear();
  for (tDMUType type : {dtTXA, dtTXB, dtM7X}) {
    mDMU.set(type, type == dtTXA ? 1 : type == dtTXB ? 2 : 3);
    // CANopen node IDs run from 1 to 127, so 0 and 128 are the nearest values outside; 8 is
    // refused as a bit-rate index. On a TX-A an accepted value goes straight into a memory cell.
    EXPECT_THROW(mDMU.SetNodeID(0), eSendaro);
    EXPECT_THROW(mDMU.SetNodeID(128), eSendaro);
    EXPECT_THROW(mDMU.SetBitRate(8), eSendaro);
  }
  EXPECT_TRUE(mSpy->seen().empty());
  EXPECT_EQ(mNodes[0]->value(0x20FF, 0x45), 20u);

  // M-7*: access code, value with length 1, closing write of 0.
  mDMU.set(dtM7X, 3);
  EXPECT_EQ(mDMU.SetNodeID(22), 0);
  const auto frames = mSpy->requestsTo(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(IndexOf(frames[0]), 0x2200);
  EXPECT_EQ(frames[0].Data[0], 0x23);
  // This is the configuration code, a different one from the code that opens the M-7* memory.
  EXPECT_EQ(DataOf(frames[0]), AccessCodes::kConfigurationAccessCode);
  EXPECT_EQ(IndexOf(frames[1]), 0x2320);
  EXPECT_EQ(frames[1].Data[0], 0x2F);
  EXPECT_EQ(DataOf(frames[1]), 22u);
  EXPECT_EQ(IndexOf(frames[2]), 0x2200);
  EXPECT_EQ(DataOf(frames[2]), 0u);

  // An access code that is not confirmed: nothing more is written, and the result is still 0.
  mSpy->clear();
  OnSim([&] { m.mOddWrites << OddAnswerNode::key(0x2200, 0); });
  EXPECT_EQ(mDMU.SetBitRate(2), 0);
  EXPECT_EQ(mSpy->requestsTo(3).size(), 1u);
  // The index defined at the start is still there, which confirms that the new value 2 never
  // reached the node.
  EXPECT_EQ(OnSim([&] { return m.value(0x2321, 0); }), 3u);
}

// Production data is put together from single cells, so each text needs several reads and can fail
// halfway. The types treat that differently: a TX-A keeps the characters already read, an M-7*
// returns an empty text.
TEST_F(ObjectsTest, ProductionDataTexts) {
  openHandBus();
  OddAnswerNode& a = addTXA(1, 0x00020000);
  OnSim([&] {
    a.define(0x20FE, 0x3C, 5, 1);
    a.define(0x20FE, 0x3D, 14, 1);
  });
  for (uint8_t i = 0; i < 4; ++i) a.define(0x20FE, uint8_t(0x48 + i), uint32_t("K123"[i]), 1);
  OddAnswerNode& m = addNode(3, kVendorIdORNA, "M-7X");
  // The six cells are a letter, a 32-bit number with its lowest byte first, and a letter. 0x39,
  // 0x30, 0, 0 is 0x3039 = 12345, shown with seven digits, hence "A0012345Z".
  const uint32_t head[] = {'A', 0x39, 0x30, 0x00, 0x00, 'Z'};
  for (uint8_t i = 0; i < 6; ++i) m.define(0x20FE, uint8_t(0x85 + i), head[i], 1);
  OnSim([&] {
    m.define(0x2208, 0, 12, 1);
    m.define(0x2207, 0, 300, 2);
    m.define(0x100A, 0, Name("0107"));
  });
  uint32_t err = 0;
  QString s;

  mDMU.set(dtTXA, 1);
  EXPECT_EQ(mDMU.GetHerstelldatum(s, err), 0);
  // The two cells hold 5 and 14; each is padded to two digits.
  EXPECT_EQ(s, "05-14");
  EXPECT_EQ(mDMU.GetKopfNr(s, err), 0);
  EXPECT_EQ(s, "K123");
  // Removes the third of the four character cells, so two characters are read before the abort.
  OnSim([&] { a.remove(0x20FE, 0x4A); });
  EXPECT_EQ(mDMU.GetKopfNr(s, err), 1);
  EXPECT_EQ(s, "K1");  // the characters read before the failure

  mDMU.set(dtM7X, 3);
  EXPECT_EQ(mDMU.GetKopfNr(s, err), 0);
  EXPECT_EQ(s, "A0012345Z");
  EXPECT_EQ(mDMU.GetSW_Version(s, err), 0);
  EXPECT_EQ(s, "01.07");
  // The node has no hardware version, and the "01.07" left in s from the call before must be
  // cleared, not returned with the error.
  EXPECT_EQ(mDMU.GetHW_Version(s, err), 1);
  EXPECT_EQ(s, "");
  EXPECT_THROW(mDMU.GetHerstelldatum(s, err), eSendaro);  // month 300 does not fit a byte

  // A missing byte of the head number ends the read instead of forming a wrong number.
  OnSim([&] { m.remove(0x20FE, 0x87); });
  EXPECT_EQ(mDMU.GetKopfNr(s, err), 1);
  EXPECT_EQ(s, "");
}

}  // namespace
