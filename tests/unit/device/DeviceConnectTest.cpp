// Identification and connect of tCANopenDMU against simulated transmitters.

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"

namespace {

using ConnectTest = DeviceBusFixture;

// One device object connects to eight nodes in turn, so each connect also has to replace the type,
// vendor and node ID left by the one before.
TEST_F(ConnectTest, EveryTransmitterTypeIsIdentified) {
  openDevices(QStringLiteral("1=TXA,rev=02.00;2=TXAV1;3=TXB;4=CRV5;5=M7X;6=5100;7=5200;8=6400"));
  const struct {
    uint8_t node;
    tDMUType type;
    tVendor vendor;
  } cases[] = {{1, dtTXA, vORNA}, {2, dtTXAV1, vORNA}, {3, dtTXB, vORNA},   {4, dtCRV_CAN, vORNA},
               {5, dtM7X, vORNA}, {6, dt5100, vVelto}, {7, dt5200, vVelto}, {8, dt6400_CAN, vVelto}};
  for (const auto& c : cases) {
    uint32_t err = 99;
    EXPECT_TRUE(mDMU.Connect(c.node, err, mPrompter)) << int(c.node);
    EXPECT_EQ(mDMU.DMUType(), c.type) << int(c.node);
    EXPECT_EQ(mDMU.Vendor(), c.vendor) << int(c.node);
    EXPECT_EQ(mDMU.mNodeID, c.node);
    EXPECT_FALSE(mDMU.RevisionNumber().isEmpty());
  }
  // Connect reports a failed step through the prompter, so an empty list means that each type
  // answered whatever was read from it.
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
}

// Both connects fail, but the type keeps the reasons apart: dtUnknown for a node that answers but
// is not supported, dtNoDMU for one that does not answer. Neither shows a message, and the node ID
// goes back to 0.
TEST_F(ConnectTest, AbsentAndForeignNodesDoNotConnect) {
  openDevices(QStringLiteral("7=FOREIGN"));
  // Starts at 99 so that the 0 checked below must have been written by a connect.
  uint32_t err = 99;
  EXPECT_FALSE(mDMU.Connect(7, err, mPrompter));
  EXPECT_EQ(mDMU.DMUType(), dtUnknown);
  EXPECT_EQ(mDMU.mNodeID, 0);
  EXPECT_FALSE(mDMU.Connect(9, err, mPrompter));
  EXPECT_EQ(mDMU.DMUType(), dtNoDMU);
  EXPECT_EQ(err, 0u);  // a time-out, not an adapter failure
  EXPECT_EQ(mDMU.mNodeID, 0);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
}

// GetDMUType works on the node in mNodeID, which is why the test sets it by hand before each call.
// Vendor and device name decide together: a missing name means dtTXAV1 for one vendor and dtNoDMU
// for the other, while a name that is not in use gives dtUnknown for both.
TEST_F(ConnectTest, DeviceNameDecidesTheType) {
  openHandBus();
  addTXB(1, kVendorIdORNA, nullptr);   // ORNA without a device name: first-generation TX-A
  addTXB(2, kVendorIdVelto, nullptr);  // velto without a device name: nothing
  addTXB(3, kVendorIdORNA, "XYZ0");    // unknown name of a supported vendor
  addTXB(4, kVendorIdVelto, "5300");
  addTXB(5, kVendorIdORNA, "CRV5");
  uint32_t err = 0;
  EXPECT_EQ(mDMU.GetDMUType(err), dtNoDMU);  // node 0 does not exist: no device
  mDMU.mNodeID = 1;
  EXPECT_EQ(mDMU.GetDMUType(err), dtTXAV1);
  mDMU.mNodeID = 2;
  EXPECT_EQ(mDMU.GetDMUType(err), dtNoDMU);
  mDMU.mNodeID = 3;
  EXPECT_EQ(mDMU.GetDMUType(err), dtUnknown);
  mDMU.mNodeID = 4;
  EXPECT_EQ(mDMU.GetDMUType(err), dtUnknown);
  mDMU.mNodeID = 5;
  EXPECT_EQ(mDMU.GetDMUType(err), dtCRV_CAN);

  // Connect passes on the same distinction, but for both types it returns false and clears the
  // node ID.
  EXPECT_FALSE(mDMU.Connect(2, err, mPrompter));
  EXPECT_EQ(mDMU.DMUType(), dtNoDMU);
  EXPECT_FALSE(mDMU.Connect(3, err, mPrompter));
  EXPECT_EQ(mDMU.DMUType(), dtUnknown);
  EXPECT_EQ(mDMU.mNodeID, 0);
}

// The high and low word of the revision become two decimal numbers of at least two digits:
// 0x00010009 gives "01.09" and 0x000A0010 gives "10.16", not "0A.10". The revision then decides
// which objects a TX-A is asked for.
TEST_F(ConnectTest, RevisionTextAndOldTXA) {
  openHandBus();
  addTXA(1, 0x00010009);
  addTXA(2, 0x000A0010);
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  EXPECT_EQ(mDMU.RevisionNumber(), "01.09");
  EXPECT_EQ(mDMU.DecimalDigits(), 3);
  EXPECT_DOUBLE_EQ(mDMU.SpanEndInBar(), 16.0);
  // Before 02.00 the pressure reference comes from 0x2001 and the filter is not read.
  bool read2001 = false, readFilter = false;
  // Looks through all requests to the node, so the test does not depend on the order in which
  // connect reads its objects.
  for (const CanMsg& m : mSpy->requestsTo(1)) {
    read2001 |= IndexOf(m) == 0x2001;
    readFilter |= IndexOf(m) == 0x61A0 || IndexOf(m) == 0x61A1;
  }
  EXPECT_TRUE(read2001);
  EXPECT_FALSE(readFilter);

  ASSERT_TRUE(mDMU.Connect(2, err, mPrompter));
  EXPECT_EQ(mDMU.RevisionNumber(), "10.16");
  EXPECT_EQ(mDMU.FilterType(), 100);
  EXPECT_FLOAT_EQ(mDMU.FilterConstant(), 2.5f);
  EXPECT_EQ(mDMU.EventTimer(), 1000);
  // Leaving out the filter on the old node must not count as a failed step, so nothing is shown
  // for either node.
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
}

// The types differ only when both bits are set: for 0x81 a TX-A reports relative and a TX-B
// absolute. A single bit, 0x01 or 0x80, means the same on both.
TEST_F(ConnectTest, PressureReferenceCodingDependsOnTheType) {
  openHandBus();
  OddAnswerNode& txa = addTXA(1, 0x00020000);
  OddAnswerNode& txb = addTXB(2);
  const struct {
    uint32_t value;
    tDruckKennung onTXA, onTXB;
  } cases[] = {{0x01, dkAbsolut, dkAbsolut}, {0x80, dkRelativ, dkRelativ}, {0x81, dkRelativ, dkAbsolut}};
  for (const auto& c : cases) {
    OnSim([&] {
      txa.setValue(0x2302, 0, c.value);
      txb.setValue(0x2302, 0, c.value);
    });
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
    EXPECT_EQ(mDMU.Druckkennung(), c.onTXA) << c.value;
    ASSERT_TRUE(mDMU.Connect(2, err, mPrompter));
    EXPECT_EQ(mDMU.Druckkennung(), c.onTXB) << c.value;
  }
  // A failed read gives "not known".
  OnSim([&] { txb.remove(0x2302, 0); });
  // Starts as dkAbsolut, the last value read from this node, so that dkNo can only come from the
  // failed read overwriting it.
  tDruckKennung k = dkAbsolut;
  uint32_t err = 0;
  EXPECT_EQ(mDMU.GetDruckkennung(k, err), 1);
  EXPECT_EQ(k, dkNo);
}

// A refused object does not end the connect: the step is reported and the next one runs. The first
// node is connected only to fill the device object with values that must not show up under the
// second.
TEST_F(ConnectTest, FailedStepsAreReportedAndSkipped) {
  ResourceHandler.mLanguageId = 1;
  openHandBus();
  OddAnswerNode& first = addTXB(1);
  OnSim([&] { first.setIdentity(kVendorIdORNA, 1111, 0x00010005, 2222); });
  OddAnswerNode& second = addTXB(2);
  OnSim([&] {
    second.remove(0x1018, 2);  // product code refused
    second.remove(0x2330, 0);  // auto-operational refused
  });
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  ASSERT_TRUE(mDMU.Connect(2, err, mPrompter));
  // The first connect read 1111; the second must reset it, as its own read is refused.
  EXPECT_EQ(mDMU.ProductCode(), 0u);  // not the previous node's
  EXPECT_EQ(mDMU.Serialnumber(), 100002u);
  // One message per refused step, in reading order. 0x1018 still has other subindexes, so its
  // abort names the subindex, while 0x2330 is gone as a whole and its abort names the object.
  ASSERT_EQ(mPrompter.mShown.size(), 2) << mPrompter.texts().join('\n').toStdString();
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_EQ(mPrompter.mShown[0].text, "SDO-Abort: SUBINDEX_DOES_NOT_EXIST");
  EXPECT_EQ(mPrompter.mShown[1].text, "SDO-Abort: OBJECT_DOES_NOT_EXIST");
}

// Devices with values the model cannot take end the connect with an error, never with a crash.
TEST_F(ConnectTest, OddValuesEndTheConnectWithAnError) {
  openHandBus();
  addTXB(1).setValue(0x6131, 1, 0x014E0000);  // a prefix byte: not a unit we know
  addTXB(2).define(0x6132, 1, 300, 4);        // decimal-point position beyond a byte
  // Cut to a byte, 0x1FE would become 0xFE, that is 254, a plausible transmission type; likewise
  // 300 would become 44. The range check keeps such values from passing unnoticed.
  addTXB(3).define(0x1800, 2, 0x1FE, 4);      // transmission type beyond a byte
  const struct {
    uint8_t node;
    QString message;
  } cases[] = {{1, "Unknown physical unit!"}, {2, "Range check error"}, {3, "Range check error"}};
  for (const auto& c : cases) {
    uint32_t err = 0;
    try {
      mDMU.Connect(c.node, err, mPrompter);
      ADD_FAILURE() << int(c.node);
    } catch (const eSendaro& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    // Identity and type were kept before the error.
    EXPECT_EQ(mDMU.mNodeID, c.node);
    EXPECT_EQ(mDMU.DMUType(), dtTXB);
    EXPECT_EQ(mDMU.Serialnumber(), 100000u + c.node);
  }
}

// A unit that is not a pressure cannot be converted to bar, so the range line ends after the unit,
// without the bar range in brackets that a psi device gets.
TEST_F(ConnectTest, ForceDeviceConnectsWithItsUnit) {
  ResourceHandler.mLanguageId = 1;
  openHandBus();
  OddAnswerNode& n = addTXB(1);
  OnSim([&] {
    n.setValue(0x6131, 1, 0x00020000);  // kg
    n.setValue(0x6149, 1, FloatBits(1000.0f));
  });
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  EXPECT_EQ(mDMU.PhysicalUnit(), "kg");
  EXPECT_FALSE(mDMU.PhysicalUnitIsPressure());
  const QStringList lines = DeviceInfo::Lines(mDMU, QLocale::c());
  EXPECT_EQ(lines.last(), "Pressure range: 0.0 .. 1000.0 kg");
}

// Language and number format are set separately: mLanguageId selects the words, the QLocale passed
// to Lines the decimal separator.
TEST_F(ConnectTest, InformationLinesAsTheWindowShowsThem) {
  openDevices(QStringLiteral("3=M7X,unit=psi,range=0..100,serial=77;4=TXAV1"));
  uint32_t err = 0;
  ResourceHandler.mLanguageId = 1;
  ASSERT_TRUE(mDMU.Connect(3, err, mPrompter));
  QStringList lines = DeviceInfo::Lines(mDMU, QLocale::c());
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "ORNA Pressure Transmitter M-7* found");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "NodeID : 3");
  EXPECT_EQ(lines[4], "S#:77");
  // The bar range is derived from the device unit: 100 / 14.50377 = 6.8948.
  EXPECT_EQ(lines[6], "Pressure range: 0.00 .. 100.00 psi (0.0000 .. 6.8948 bar)");
  ResourceHandler.mLanguageId = 0;
  lines = DeviceInfo::Lines(mDMU, QLocale(QLocale::German));
  EXPECT_EQ(lines[0], "ORNA Drucktransmitter M-7* gefunden");
  EXPECT_EQ(lines[6], "Druckbereich : 0,00 .. 100,00 psi (0,0000 .. 6,8948 bar)");
  // The language is held in a global object, so English is set again for the texts checked further
  // down.
  ResourceHandler.mLanguageId = 1;

  // The J1939 types have no found line: the box begins with the empty line.
  mDMU.setDMUType(dtCRV_J1939);
  // Only the type was changed, the data of node 3 is still there; the seven lines become six
  // because the found line is missing.
  lines = DeviceInfo::Lines(mDMU, QLocale::c());
  EXPECT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], "");

  ASSERT_TRUE(mDMU.Connect(4, err, mPrompter));
  // The found line tells the first generation apart, while the search text groups it with the
  // other TX-A devices.
  EXPECT_EQ(DeviceInfo::FoundLine(mDMU), "ORNA Pressure Transmitter TX-A V1 found");
  EXPECT_EQ(DeviceInfo::SearchTypeText(mDMU.DMUType()), "TX-A");
}

}  // namespace
