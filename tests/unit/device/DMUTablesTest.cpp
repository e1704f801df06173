// Units, display digits, names and error texts of the device model (no bus).

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "common/TResourceHandler.h"
#include "device/DeviceErrorText.h"

namespace {

// Index 0 counts 100000 to the bar, index 6 is psi with 14.50377 to the bar, and index 1 is the
// bar itself, which leaves a value unchanged both ways.
TEST(DMUUnits, ConversionsByUnitIndex) {
  EXPECT_DOUBLE_EQ(tCANopenDMU::ConvertBarToUnit(0, 1.0), 100000.0);
  EXPECT_DOUBLE_EQ(tCANopenDMU::ConvertUnitToBar(6, 14.50377), 1.0);
  EXPECT_DOUBLE_EQ(tCANopenDMU::ConvertBarToUnit(1, 3.75), 3.75);
  EXPECT_DOUBLE_EQ(tCANopenDMU::ConvertUnitToBar(1, 3.75), 3.75);
  // One bar is 0.750064 metres of mercury (760 mmHg per 1.01325 bar).
  EXPECT_NEAR(tCANopenDMU::ConvertBarToUnit(4, 1.01325), 0.76, 1e-5);
  // An index past the table is refused instead of reading beyond it.
  EXPECT_THROW(tCANopenDMU::ConvertBarToUnit(7, 1.0), eSendaro);
}

// The unit code may stand in bits 16 to 23 or in bits 8 to 15: 0x004E0000 and 0x00004E00 both give
// index 1. In the lowest byte it is not recognised, and a 1 there spoils an otherwise valid value.
// The top byte counts as well: 0x00210000 is index 1, 0x03210000 index 3, neither of them a
// pressure.
TEST(DMUUnits, UnitObjectDecoding) {
  const struct {
    uint32_t value;
    bool known;
    uint8_t index;
    bool pressure;
  } cases[] = {
      {0x004E0000, true, 1, true},   {0x00004E00, true, 1, true},   {0x014E0000, false, 0, false},
      {0x004E0001, false, 0, false}, {0x00AB0000, true, 6, true},   {0x00002200, true, 0, true},
      {0x00020000, true, 0, false},  {0x03210000, true, 3, false},  {0x00210000, true, 1, false},
      {0x00000000, false, 0, false}, {0x0000004E, false, 0, false},
  };
  for (const auto& c : cases) {
    // No row expects 99, so a decoder that reports a known unit without setting the index is
    // caught. For unknown values the outputs are not looked at.
    uint8_t index = 99;
    bool pressure = false;
    EXPECT_EQ(DecodeUnitValue(c.value, index, pressure), c.known) << std::hex << c.value;
    if (c.known) {
      EXPECT_EQ(index, c.index) << std::hex << c.value;
      EXPECT_EQ(pressure, c.pressure) << std::hex << c.value;
    }
  }
}

// The digits leave about five significant figures of the span: 6 bar gives 4, 10 bar gives 3, and
// the same 10 bar are 145.04 psi and give 2. Large spans stop at 0, an empty span gives 0, and a
// reversed range counts like the forward one.
TEST(DMUUnits, DisplayDigitsFollowTheSpan) {
  const struct {
    double start, end;  // bar
    uint8_t unit;
    uint8_t digits;
  } cases[] = {
      {0, 10, 0, 0}, {0, 10, 1, 3},     {0, 10, 6, 2},    {0, 0, 1, 0},   {0, 16, 1, 3},
      {0, 6, 1, 4},  {0, 1000, 1, 1},   {0, 10000, 1, 0}, {0, 1e6, 1, 0}, {-1, 25, 1, 3},
      {10, 0, 1, 3}, {0, 1e-30, 1, 18},  // 34 decimals would exceed 20 characters: cut to 20 - "0."
  };
  for (const auto& c : cases) {
    TestDMU dmu;
    dmu.setSpanInBar(c.start, c.end);
    EXPECT_EQ(dmu.GetDisplayDigits(c.unit), c.digits) << c.start << ".." << c.end << " unit " << int(c.unit);
    // Takes no unit and yet follows the one just asked for, so it returns what GetDisplayDigits
    // stored; the order of the two calls matters.
    EXPECT_EQ(dmu.DisplayDigits(), c.digits);
  }
}

TEST(DMUNames, TypesAndVendors) {
  EXPECT_EQ(DMUTypeName(dtTXA), "TX-A");
  EXPECT_EQ(DMUTypeName(dtTXAV1), "TX-A V1");
  EXPECT_EQ(DMUTypeName(dtM7X), "M-7*");
  EXPECT_EQ(DMUTypeName(dtCRV_CAN), "CRV-5");
  EXPECT_EQ(DMUTypeName(dt6400_J1939), "Q6400/J1939");
  EXPECT_EQ(DMUTypeName(dtNoDMU), "No DMU");
  // A number without a name gives an empty text, no exception.
  EXPECT_EQ(DMUTypeName(tDMUType(12)), "");
  EXPECT_EQ(VendorName(vORNA), "ORNA");
  EXPECT_EQ(VendorName(vVelto), "velto");
  EXPECT_EQ(VendorName(vUnknown), "Unknown");
  EXPECT_EQ(PressureUnitIndexOf("psi"), 6);
  // An unknown unit name gives -1, which must be checked before the result is used as an index.
  EXPECT_EQ(PressureUnitIndexOf("kg"), -1);
  EXPECT_EQ(kFilterFrequencies.front(), 0.25f);
  EXPECT_EQ(kFilterFrequencies.back(), 100.0f);
}

// The device class refuses both calls with an exception, so a caller cannot take them for a
// working start or end of the connection.
TEST(DMUNames, InitAndCloseAreNotForTheDevice) {
  tCANopenDMU dmu;
  try {
    dmu.Init(3, 0, 0, 0);
    FAIL();
  } catch (const eSendaro& e) {
    EXPECT_EQ(e.message(), "NOT implemented!");
  }
  EXPECT_THROW(dmu.Close(), eSendaro);
}

// The language is global state. It is set to English again after each test as well, because a
// failed ASSERT would leave a test with German still selected.
class DeviceErrorTexts : public ::testing::Test {
 protected:
  void SetUp() override { ResourceHandler.mLanguageId = 1; }
  void TearDown() override { ResourceHandler.mLanguageId = 1; }
};

TEST_F(DeviceErrorTexts, DecodeAndShow) {
  TestDMU dmu;
  dmu.mNodeID = 5;
  // The first argument picks the source of the text: 3 names the node, 1 decodes the SDO abort
  // code in the second argument, 2 the adapter error in the third.
  EXPECT_EQ(dmu.DecodeErrorMessage(3, 0, 0), "Can't connect to node with ID 5 !");
  EXPECT_EQ(dmu.DecodeErrorMessage(1, 0x06020000, 0), "SDO-Abort: OBJECT_DOES_NOT_EXIST");
  EXPECT_EQ(dmu.DecodeErrorMessage(2, 0, CAN_ERR_BUSOFF), tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSOFF));
  // The values just outside 1 to 3, and the largest a byte can hold, must throw instead of giving
  // some text.
  for (uint8_t bad : {uint8_t(0), uint8_t(4), uint8_t(255)}) {
    try {
      dmu.DecodeErrorMessage(bad, 0, 0);
      FAIL() << int(bad);
    } catch (const eSendaro& e) {
      EXPECT_EQ(e.message(), "Unknown Errorcode!");
    }
  }
  ResourceHandler.mLanguageId = 0;
  // The free function gets the node number as its last argument, where the member function above
  // used mNodeID.
  EXPECT_EQ(DeviceErrorText(3, 0, 0, 5), "Keine Verbindung zu Knoten-Nr.  5 !");

  ScriptedPrompter prompter;
  // An SDO abort is shown as information, a missing connection as an error.
  ShowDeviceError(prompter, 1, 0x06020000, 0, 5);
  ShowDeviceError(prompter, 3, 0, 0, 5);
  ASSERT_EQ(prompter.mShown.size(), 2);
  EXPECT_EQ(prompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_EQ(prompter.mShown[1].kind, IPrompter::Kind::Error);
  EXPECT_THROW(ShowDeviceError(prompter, 0, 0, 0, 5), eSendaro);
  // The unknown code threw before anything reached the prompter, so the count is still 2.
  EXPECT_EQ(prompter.mShown.size(), 2);
}

}  // namespace
