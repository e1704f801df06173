/*
 * Compares a configuration document with the values in the device and brings the device into line
 * with it. Prepare reads the device and builds one sorted row for each comparable value; Apply
 * walks the rows in that order, stores, resets and reconnects; Verify then reads the device again
 * and settles the rows that are still open. The rows, the document and the options stay in members
 * between the calls, so Apply needs a Prepare that returned true. Each row carries its state and
 * failure details for the caller to show.
 */
#include "device/TransmitterConfigLoader.h"

#include <QMap>
#include <QSet>
#include <algorithm>

#include "can/SdoErrorText.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/ConfigObjects.h"
#include "device/ConfigValue.h"
#include "device/TransmitterConfigReader.h"
#include "device/tCANopenDMU.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// toUpper also changes the prefix to 0X, so it is put back afterwards: 0x1a2b gives 0x00001A2B.
QString Hex8(uint32_t pValue) {
  return QStringLiteral("0x%1")
      .arg(pValue, 8, 16, QLatin1Char('0'))
      .toUpper()
      .replace(QLatin1String("0X"), QLatin1String("0x"));
}

bool Writable(const QString& pAccess) {
  return pAccess == QLatin1String("rw") || pAccess == QLatin1String("wo") ||
         pAccess == QLatin1String("rwr") || pAccess == QLatin1String("rww");
}

// Object ranks are list position times 256 plus sub-index. Position 4095 with sub-index 255 gives
// 1048575, one below this value, so the node ID sorts last for lists of up to 4096 objects.
constexpr int kNodeIdRank = 1 << 20;
// How long the node may take to come back after the reset, in SDO time-outs (at least 2 s).
constexpr uint32_t kBootTimeouts = 20;

}  // namespace

// Returns false so that Prepare can record the reason and leave in one statement.
bool TransmitterConfigLoader::Refuse(const QString& pText, bool pDevice) {
  mRefusal = pText;
  mDeviceFailed = pDevice;
  return false;
}

// Counts the write flag rather than the state, so the number is the same before and after Apply.
// It includes the node ID row and mapping entries that are rewritten although they are equal.
int TransmitterConfigLoader::Differences() const {
  return int(std::count_if(mRows.cbegin(), mRows.cend(), [](const tRow& r) { return r.write; }));
}

// Stops at the first thing that does not fit. Rows built before a refusal stay in mRows, so they
// are a plan only when this returns true.
bool TransmitterConfigLoader::Prepare(const DcfDocument& pDocument, const tOptions& pOptions) {
  mDocument = pDocument;
  mOptions = pOptions;
  mRows.clear();
  mRefusal.clear();
  mDeviceFailed = false;
  // Both cases are refused here because the reader throws eSendaro for them.
  if (!mDMU.TypeIdentified()) return Refuse(T(2231), true);
  const tDMUType type = mDMU.DMUType();
  if (!ConfigObjects::Supported(type)) return Refuse(T(2253), true);

  // The device as it is now, the adjustment included so that a file's adjustment is known as such.
  DcfDocument device;
  TransmitterConfigReader reader(mDMU);
  // The reader only copies the bit rate into its document and does not ask the device for it, so
  // the file's value will do.
  if (!reader.Read(device, true, pDocument.bitRateKbit)) {
    const auto& f = reader.Failure();
    return Refuse(T(2237).arg(ConfigValue::Where(f.index, f.subindex),
                              SdoErrorText(f.result, f.data, f.canErr, mDMU.mNodeID)),
                  true);
  }
  // The serial number is not compared, so a file taken from another unit of the same product is
  // accepted.
  if (pDocument.vendorId != device.vendorId || pDocument.productCode != device.productCode)
    return Refuse(T(2232).arg(Hex8(pDocument.vendorId), Hex8(pDocument.productCode), Hex8(device.vendorId),
                              Hex8(device.productCode)));
  if (pDocument.revision != device.revision &&
      !mPrompter.confirm(T(2233).arg(Hex8(pDocument.revision), Hex8(device.revision))))
    return Refuse(T(2255));

  const QList<ConfigObjects::tObject> objects = ConfigObjects::Of(type);
  QMap<uint16_t, int> rank;
  QSet<uint16_t> adjustment;
  for (int i = 0; i < objects.size(); ++i) {
    // Leaves room for the sub-index: the object at position 3 gets 768, and its sub-index 2 ranks
    // 770. If the list names an index more than once, the last position counts.
    rank.insert(objects[i].index, i * 256);
    if (objects[i].group == ConfigObjects::gAdjustment) adjustment.insert(objects[i].index);
  }

  for (const DcfEntry& e : pDocument.entries) {
    // The identity is the source's, never written (a file that asks to write it is refused below).
    if (!e.hasValue() || (e.index == 0x1018 && !Writable(e.accessType))) continue;
    const DcfEntry* d = device.find(e.index, e.subindex);
    const bool configurable = rank.contains(e.index) && e.index != 0x1018;
    // A writable value that the device lacks refuses the whole file rather than being dropped
    // silently.
    if (!d || !configurable) {
      if (!Writable(e.accessType)) continue;  // a read-only value of the file is for information only
      return Refuse(T(2234).arg(ConfigValue::Where(e.index, e.subindex), DMUTypeName(type)));
    }
    // A value that either side calls read-only gets no row, so it is neither written nor verified.
    if (!Writable(d->accessType) || !Writable(e.accessType)) continue;
    if (e.dataType != d->dataType)
      return Refuse(T(2235)
                        .arg(ConfigValue::Where(e.index, e.subindex))
                        .arg(e.dataType, 4, 16, QLatin1Char('0'))
                        .arg(d->dataType, 4, 16, QLatin1Char('0')));
    const auto raw = ConfigValue::Raw(e, mDMU.mNodeID);
    const uint8_t size = ConfigObjects::SizeOf(e.dataType);
    // A value wider than its type is refused, not cut off: 0x1FF for a one-byte object leaves 1
    // after the shift by 8. The size test keeps the shift below 32 bits, where it would be
    // undefined.
    if (!raw || (size < 4 && *raw >> (8 * size)) != 0)
      return Refuse(T(2236).arg(ConfigValue::Where(e.index, e.subindex), e.value));
    const auto now = ConfigValue::Raw(*d, mDMU.mNodeID);
    tRow row;
    row.index = e.index;
    row.subindex = e.subindex;
    row.name = d->name;
    row.deviceValue = d->value;
    row.fileValue = e.value;
    row.raw = *raw;
    row.size = size;
    row.rank = rank.value(e.index) + e.subindex;
    // The row stays in the list for display, but with write false, so Apply passes over it and
    // Verify leaves it alone.
    if (adjustment.contains(e.index) && !pOptions.withAdjustment) {
      row.state = tState::Skipped;
    } else {
      // A device value that cannot be converted counts as different.
      row.write = !now || *now != *raw;
      row.state = row.write ? tState::Planned : tState::Same;
    }
    mRows << row;
  }
  // A PDO mapping is written whole: its count to 0, the entries, the count.
  QSet<uint16_t> mappings;
  for (const tRow& r : mRows)
    if (r.write && ((r.index >= 0x1600 && r.index <= 0x17FF) || (r.index >= 0x1A00 && r.index <= 0x1BFF)))
      mappings.insert(r.index);
  // If only sub-index 2 of 0x1A00 differs, its equal sub-indices are planned too. Apply starts the
  // mapping sequence at the row of sub-index 0 and would pass over that row if it were not marked
  // for writing.
  for (tRow& r : mRows)
    if (mappings.contains(r.index) && r.state == tState::Same) {
      r.write = true;
      r.state = tState::Planned;
    }
  // The row keeps index 0, by which Apply, WriteRow and Verify recognise the node ID.
  if (pOptions.newNodeId != 0 && pOptions.newNodeId != mDMU.mNodeID) {
    tRow row;
    row.name = T(2250);
    row.deviceValue = QString::number(mDMU.mNodeID);
    row.fileValue = QString::number(pOptions.newNodeId);
    row.raw = pOptions.newNodeId;
    row.size = 1;
    row.write = true;
    row.state = tState::Planned;
    row.rank = kNodeIdRank;
    mRows << row;
  }
  // Puts sub-index 0 of a mapping directly before its entries, which Apply relies on. Rows of
  // equal rank keep the file's order.
  std::stable_sort(mRows.begin(), mRows.end(), [](const tRow& a, const tRow& b) { return a.rank < b.rank; });
  return true;
}

// pData is an abort code only after an abort, so it is dropped for other results.
void TransmitterConfigLoader::Fail(tRow& pRow, uint8_t pResult, uint32_t pData, uint32_t pCanErr) {
  pRow.state = tState::Failed;
  pRow.result = pResult;
  pRow.abortCode = pResult == SDO_ABORT ? pData : 0;
  pRow.canErr = pCanErr;
  pRow.reason = SdoErrorText(pResult, pData, pCanErr, mDMU.mNodeID);
}

bool TransmitterConfigLoader::WriteRow(tRow& pRow) {
  uint32_t err = 0;
  uint8_t rc = SDO_OK;
  // W_Object takes the data by reference and hands back the abort code in it, so a copy is passed
  // and the row's raw value survives.
  uint32_t data = pRow.raw;
  if (pRow.index == 0) {
    rc = mDMU.SetNodeID(uint8_t(pRow.raw));
    data = mDMU.LastAnswerData();
  } else {
    rc = mDMU.W_Object(pRow.index, pRow.subindex, data, err, pRow.size);
  }
  if (rc != SDO_OK) {
    Fail(pRow, rc, data, err);
    return false;
  }
  pRow.state = tState::Written;
  return true;
}

// An SDO abort is still an answer from the node, so the other rows go on. Any other failure sets
// busLost, which stops further writes.
bool TransmitterConfigLoader::Apply() {
  bool busLost = false;
  bool anyWritten = false;
  uint8_t target = mDMU.mNodeID;
  mForeignReset = false;
  // Another master that resets the node (or its communication) meanwhile takes back what was written
  // before; nothing more is sent then. Its command reaches us before the answer that follows it.
  const uint8_t node = mDMU.mNodeID;
  auto watch = mDMU.Listen(
      [node](const CanMsg& m) {
        // For node 5 both 81 05 and 81 00 match, since node 0 in an NMT command addresses all
        // nodes.
        const bool nmtReset = m.Id == 0 && m.Len >= 2 && (m.Data[0] == 0x81 || m.Data[0] == 0x82) &&
                              (m.Data[1] == 0 || m.Data[1] == node);
        // Also catches a restart without a command on the bus. Node 5 sends 0x705 with 0 in the
        // first byte; a heartbeat in the operational state carries 5 there and does not match.
        const bool bootUp = m.Id == 0x700u + node && m.Len >= 1 && m.Data[0] == 0;
        return nmtReset || bootUp;
      },
      true);
  // Polls for a matching frame at each call. Once set, mForeignReset stays set for the rest of
  // this Apply, even after the watch is released.
  const auto stopped = [&] {
    CanMsg m;
    if (watch && mDMU.ReadFrame(m) == CAN_ERR_OK) mForeignReset = true;
    return busLost || mForeignReset;
  };
  for (int i = 0; i < mRows.size(); ++i) {
    tRow& row = mRows[i];
    if (!row.write) continue;
    if (stopped()) {
      row.state = tState::NotWritten;
      continue;
    }
    const bool mapping =
        (row.index >= 0x1600 && row.index <= 0x17FF) || (row.index >= 0x1A00 && row.index <= 0x1BFF);
    if (row.index == 0) {
      // Everything else is in place and stored before the node ID changes.
      uint32_t err = 0;
      // Storing is needed only if something was written. stopped is asked again after it, so a
      // reset that arrives during the storing still prevents the change of node ID.
      if ((anyWritten && mDMU.StoreParameters(err) != SDO_OK) || stopped()) {
        row.state = tState::NotWritten;
        continue;
      }
      watch.reset();  // the node's own reset to its new ID is not another master's
      if (WriteRow(row)) {
        anyWritten = true;
        // Moves only after success, so a refused change still waits for and reconnects to the old
        // ID.
        target = uint8_t(row.raw);
      }
      continue;
    }
    if (mapping && row.subindex == 0) {
      // The count goes to 0 first, and to its value after the entries (the rows that follow).
      tRow zero = row;
      zero.raw = 0;
      if (!WriteRow(zero)) {
        row = zero;
        row.raw = mRows[i].raw;
        busLost = row.result != SDO_ABORT;
        continue;
      }
      anyWritten = true;
      // Finds the last row with the same index. If rows 4 to 7 are sub-indices 0 to 3, last is 7
      // and the outer loop resumes at row 8.
      int last = i;
      while (last + 1 < mRows.size() && mRows[last + 1].index == row.index) ++last;
      for (int k = i + 1; k <= last; ++k) {
        if (!mRows[k].write || busLost) continue;
        if (stopped()) {
          mRows[k].state = tState::NotWritten;
          continue;
        }
        if (WriteRow(mRows[k]))
          anyWritten = true;
        else
          busLost = mRows[k].result != SDO_ABORT;
      }
      if (!busLost && mForeignReset) row.state = tState::NotWritten;
      // An entry that the node aborted does not hold back the count; a lost bus or a foreign reset
      // does.
      if (!busLost && !mForeignReset && WriteRow(row)) anyWritten = true;
      i = last;
      continue;
    }
    if (WriteRow(row))
      anyWritten = true;
    else
      busLost = row.result != SDO_ABORT;
  }
  // Catches a reset that came after the check before the last write.
  stopped();
  watch.reset();
  // Without differences the code goes on to Verify, which only reads; no store or reset is sent.
  if (!anyWritten && Differences() > 0) return false;
  if (anyWritten) {
    // After another master's reset nothing is stored: the node's own reset below brings back its stored
    // configuration whole, rather than a part of the file's.
    uint32_t err = 0;
    const uint8_t rc = mForeignReset ? SDO_OK : mDMU.StoreParameters(err);
    if (rc != SDO_OK) {
      // Values that were written but not stored are lost at the next reset, so they count as
      // failed.
      for (tRow& r : mRows)
        if (r.state == tState::Written) Fail(r, rc, mDMU.LastAnswerData(), err);
      return false;
    }
    // The reset makes the stored values (and a new node ID) the device's own; the node comes back with
    // its boot-up message.
    {
      // Listening starts before the reset, otherwise a quick boot-up message could be missed.
      const auto listening = mDMU.Listen(
          [target](const CanMsg& m) { return m.Id == 0x700u + target && m.Len >= 1 && m.Data[0] == 0; });
      if (const uint32_t nmt = mDMU.ResetNode(); nmt != 0) {
        for (tRow& r : mRows)
          if (r.state == tState::Written) Fail(r, SDO_DRIVER_ERROR, 0, nmt);
        return false;
      }
      CanMsg bootUp;
      // Connect below decides whether the node is back, so the outcome of the wait is not checked.
      // A time-out of 50 ms gives 2000 ms, one of 500 ms gives 10000 ms.
      mDMU.WaitForFrame([target](const CanMsg& m) { return m.Id == 0x700u + target; },
                        std::max<uint32_t>(2000, kBootTimeouts * mDMU.mTimeout), bootUp);
    }
    uint32_t err2 = 0;
    if (!mDMU.Connect(target, err2, mPrompter)) {
      // Equal values fail too, because they can no longer be read back.
      for (tRow& r : mRows)
        if (r.state == tState::Written || r.state == tState::Same) {
          r.state = tState::Failed;
          r.reason = T(2248);
        }
      return false;
    }
  }
  Verify(target);
  return std::all_of(mRows.cbegin(), mRows.cend(),
                     [](const tRow& r) { return r.state == tState::Verified || r.state == tState::Skipped; });
}

// Reads the device once and judges the open rows against that reading; rows already skipped,
// failed or not written keep their state.
void TransmitterConfigLoader::Verify(uint8_t pNode) {
  DcfDocument now;
  TransmitterConfigReader reader(mDMU);
  const bool read = reader.Read(now, mOptions.withAdjustment, mDocument.bitRateKbit);
  for (tRow& r : mRows) {
    if (r.state == tState::Skipped || r.state == tState::Failed || r.state == tState::NotWritten) continue;
    if (r.index == 0) {
      r.state = mDMU.mNodeID == r.raw ? tState::Verified : tState::Failed;
      if (r.state == tState::Failed) r.reason = T(2247).arg(mDMU.mNodeID);
      continue;
    }
    const DcfEntry* d = read ? now.find(r.index, r.subindex) : nullptr;
    const DcfEntry* f = mDocument.find(r.index, r.subindex);
    // Both sides are converted for pNode, the ID after the reset. The row's raw value was made for
    // the earlier ID and may no longer fit.
    const auto want = f ? ConfigValue::Raw(*f, pNode) : std::nullopt;
    const auto got = d ? ConfigValue::Raw(*d, pNode) : std::nullopt;
    // One failed access gives every open row its reason, since the reader delivers no partial
    // document.
    if (!read) {
      const auto& e = reader.Failure();
      Fail(r, e.result, e.data, e.canErr);
    } else if (want && got && *want == *got) {
      r.state = tState::Verified;
      r.deviceValue = d->value;
    } else {
      // A value written before another master's reset was lost with it.
      r.reason = T(mForeignReset && r.state == tState::Written ? 2271 : 2247)
                     .arg(d ? d->value : QStringLiteral("-"));
      r.state = tState::Failed;
    }
  }
}
