// Identification that fails loudly: only "object does not exist" on the device name makes a node of
// the maker a first-generation TX-A; every other failed read of the identification fails the connect
// with its reason. A memory cell is written only on the node and type that the connect identified, and
// a value a connect could not read is shown as nothing, never as 0.

#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <memory>

#include "DeviceTestSupport.h"
#include "common/TResourceHandler.h"
#include "common/tCancelToken.h"
#include "device/DeviceInfo.h"

namespace {

class DeviceIdentificationTest : public DeviceBusFixture {
 protected:
  // Whether the device object sent a download into a memory object (0x20FE, 0x20FF) of node.
  bool WroteMemory(uint8_t node) const {
    for (const CanMsg& m : mSpy->requestsTo(node))
      if ((m.Data[0] & 0xE0) == 0x20 && (IndexOf(m) == 0x20FE || IndexOf(m) == 0x20FF)) return true;
    return false;
  }
  // Lets node answer the upload of 0x1008 with how; the other requests as usual.
  enum class NameAnswer { Name, NoObject, ReadOnly, Silence, Cancel };
  void AnswerDeviceName(OddAnswerNode& node, NameAnswer how, std::shared_ptr<tCancelToken> token) {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    node.mOnRequest = [&node, how, token](const CanMsg& m) {
      if (IndexOf(m) != 0x1008 || (m.Data[0] & 0xE0) != 0x40) return false;
      switch (how) {
        case NameAnswer::Name:
          return false;
        case NameAnswer::NoObject:
          node.abort(m, 0x06020000);
          return true;
        case NameAnswer::ReadOnly:  // another master's write of the name met with its refusal
          node.abort(m, 0x06010002);
          return true;
        case NameAnswer::Silence:
          return true;
        case NameAnswer::Cancel:  // the user cancels while the name is read
          token->cancel();
          return true;
      }
      return false;
    };
  }
};

TEST_F(DeviceIdentificationTest, OnlyAMissingDeviceNameMakesAFirstGenerationTXA) {
  openHandBus();
  using A = NameAnswer;
  const struct {
    const char* what;
    uint32_t vendor;
    A answer;
    tDMUType type;    // dtNoDMU: the connect fails
    uint8_t reason;   // IdentifyResult
    uint32_t abort;   // IdentifyAbortCode
    uint32_t canErr;  // the connect's driver code
  } cases[] = {
      {"name TXB0", kVendorIdORNA, A::Name, dtTXB, SDO_OK, 0, 0},
      {"object does not exist", kVendorIdORNA, A::NoObject, dtTXAV1, SDO_OK, 0, 0},
      // "attempt to write a read-only object" answers no read: the read waits in vain.
      {"read-only abort", kVendorIdORNA, A::ReadOnly, dtNoDMU, SDO_TIMEOUT, 0, 0},
      {"no answer in time", kVendorIdORNA, A::Silence, dtNoDMU, SDO_TIMEOUT, 0, 0},
      {"cancelled", kVendorIdORNA, A::Cancel, dtNoDMU, SDO_DRIVER_ERROR, 0, CAN_ERR_CANCELLED},
      // velto: without a name no supported type, any other failure with its reason.
      {"velto without a name", kVendorIdVelto, A::NoObject, dtNoDMU, SDO_OK, 0, 0},
      {"velto, no answer in time", kVendorIdVelto, A::Silence, dtNoDMU, SDO_TIMEOUT, 0, 0},
  };
  uint8_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    OddAnswerNode& node = addTXB(id, c.vendor, c.vendor == kVendorIdORNA ? "TXB0" : "5100");
    auto token = std::make_shared<tCancelToken>();
    AnswerDeviceName(node, c.answer, token);
    uint32_t err = 0;
    bool connected = false;
    {
      tCancelToken::Scope scope(token.get());
      connected = mDMU.Connect(id, err, mPrompter);
    }
    EXPECT_EQ(connected, c.type != dtNoDMU);
    EXPECT_EQ(mDMU.DMUType(), c.type);
    EXPECT_EQ(mDMU.IdentifyResult(), c.reason);
    EXPECT_EQ(mDMU.IdentifyAbortCode(), c.abort);
    EXPECT_EQ(err, c.canErr);
    EXPECT_EQ(mDMU.TypeIdentified(), connected);
    if (connected) continue;
    EXPECT_EQ(mDMU.mNodeID, 0);

    // What an identification that took every failure for "no name" made of it: its node-ID and
    // bit-rate cells are another type's calibration bytes, and nothing reaches them.
    mDMU.setDMUType(dtTXAV1);
    mDMU.mNodeID = id;
    uint32_t e = 0;
    EXPECT_THROW(mDMU.SetNodeID(1), eSendaro);
    EXPECT_THROW(mDMU.SetBitRate(3), eSendaro);
    EXPECT_THROW(mDMU.WriteMemory(mtAWE_EEPROM, 0x44, 1, e), eSendaro);
    EXPECT_FALSE(WroteMemory(id));
  }
}

TEST_F(DeviceIdentificationTest, MemoryWritesNeedTheNodeAndTypeTheConnectIdentified) {
  openHandBus();
  addTXB(1);
  addTXB(2);
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  const struct {
    const char* what;
    std::function<void()> change;
    bool writes;
  } cases[] = {
      {"as connected", [] {}, true},
      {"another node by hand", [&] { mDMU.mNodeID = 2; }, false},
      {"another type by hand", [&] { mDMU.setDMUType(dtTXAV1); }, false},
      {"type and node by hand", [&] { mDMU.SetTypeAndNode(dtTXB, 1); }, false},
      {"forgotten", [&] { mDMU.Forget(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
    c.change();
    mSpy->clear();
    uint32_t cell = 0x55;
    if (c.writes)
      EXPECT_NO_THROW(mDMU.W_Object(0x20FF, 0x10, cell, err, 0));
    else
      EXPECT_THROW(mDMU.W_Object(0x20FF, 0x10, cell, err, 0), eSendaro);
    cell = 0x55;
    if (c.writes)
      EXPECT_NO_THROW(mDMU.W_Object(0x20FE, 0x10, cell, err, 0));
    else
      EXPECT_THROW(mDMU.W_Object(0x20FE, 0x10, cell, err, 0), eSendaro);
    EXPECT_EQ(WroteMemory(1) || WroteMemory(2), c.writes);
  }

  // The bootloader flag sits in the same cell on every type: the firmware update sets it on a node that
  // runs its bootloader already and so cannot be identified.
  mDMU.SetTypeAndNode(dtTXB, 2);
  mSpy->clear();
  uint32_t flag = 0xFF;
  EXPECT_NO_THROW(mDMU.W_Object(0x20FF, 0xFF, flag, err, 0));
  EXPECT_TRUE(WroteMemory(2));
}

TEST_F(DeviceIdentificationTest, AValueTheConnectCouldNotReadIsShownAsNothing) {
  ResourceHandler.mLanguageId = 1;
  openHandBus();
  OddAnswerNode& node = addTXB(1);
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    node.remove(0x1018, 4);  // serial number
    node.remove(0x6149, 1);  // range end
  }
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  EXPECT_TRUE(mDMU.TypeIdentified());
  EXPECT_FALSE(mDMU.ConnectComplete());
  EXPECT_FALSE(mDMU.FieldRead(tCANopenDMU::cfSerialNumber));
  EXPECT_FALSE(mDMU.FieldRead(tCANopenDMU::cfRange));
  EXPECT_TRUE(mDMU.FieldRead(tCANopenDMU::cfProductCode));
  EXPECT_FALSE(mPrompter.mShown.isEmpty()) << "each failed step is reported";

  const QStringList lines = DeviceInfo::Lines(mDMU, QLocale::c());
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[3], ResourceHandler.getResourceString(135) + QStringLiteral("4711"));
  EXPECT_EQ(lines[4], ResourceHandler.getResourceString(136)) << "no serial number, not 0";
  EXPECT_EQ(lines[6], ResourceHandler.getResourceString(138)) << "no range, not 0 .. 0";
  EXPECT_TRUE(DeviceInfo::SerialNumberText(mDMU).isEmpty());
  EXPECT_TRUE(DeviceInfo::RangeText(mDMU, QLocale::c()).isEmpty());

  // Read completely, the same node is complete.
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    node.define(0x1018, 4, 77);
    node.define(0x6149, 1, FloatBits(10.0f));
  }
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  EXPECT_TRUE(mDMU.ConnectComplete());
  EXPECT_EQ(DeviceInfo::SerialNumberText(mDMU), QStringLiteral("77"));
  EXPECT_EQ(DeviceInfo::RangeText(mDMU, QLocale::c()), QStringLiteral("0.000 .. 10.000 bar"));
}

// The device object refuses (in debug builds) to be used on another thread than its owner's.
TEST(DeviceOwnerThread, OnlyTheBoundThreadUsesTheDeviceObject) {
  tCANopenDMU dmu;
  EXPECT_TRUE(dmu.UsedOnItsThread()) << "the creating thread owns it";
  QThread other;
  dmu.BindToThread(&other);
  EXPECT_FALSE(dmu.UsedOnItsThread());
  dmu.BindToThread(QThread::currentThread());
  EXPECT_TRUE(dmu.UsedOnItsThread());
}

}  // namespace
