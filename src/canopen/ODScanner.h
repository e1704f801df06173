#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class IPrompter;
class tCANopenPEAK;

// One entry the object-dictionary scan read: its result code (0 answered, 1 SDO abort, 2 driver refused,
// 3 no answer in time), the value or the abort code, the driver code, and the size the answer indicated
// (1..4 bytes, 0 when it indicated none or did not answer).
struct ODScanEntry {
  uint16_t index = 0;
  uint8_t subindex = 0;
  uint8_t result = 0;
  uint32_t data = 0;
  uint32_t canErr = 0;
  uint8_t size = 0;
  bool answered() const { return result == 0; }
};

// Reads every object of index ranges from the addressed node with expedited uploads: subindex 0 of each
// index and, where that answers with 1..254, the sub-entries 1..that value. The bus is held for the whole
// scan. Before every exchange the scan asks whether it was stopped, and lets the window take its turn
// (status first) when the last turn is a paint interval ago, so that a stop lands within one SDO time-out
// even in a long walk of sub-entries, while a fast bus does not spend its time repainting.
class ODScanner {
 public:
  struct Range {
    uint16_t first = 0;
    uint16_t last = 0;  // inclusive; a range whose last index is below its first is empty
  };
  // The ranges of the page's check boxes, in the page's order.
  struct NamedRange {
    QString caption;  // "1xxx", "2xxx-5xxx", ...
    Range range;
  };
  static const QList<NamedRange>& CheckBoxRanges();
  // A list of ranges separated by commas: captions of the check boxes ("1xxx", "2xxx-5xxx", ... in any
  // case), "all" for the six of them, single indices and ranges "1000-1FFF" (hexadecimal, "0x" or "$"
  // allowed, the last not below the first). nullopt with pError naming the item that is wrong.
  static std::optional<QList<Range>> ParseRanges(const QString& pText, QString* pError = nullptr);

  ODScanner(tCANopenPEAK& pMaster, IPrompter& pPrompter);

  // The index being read, given each time the window takes its turn.
  std::function<void(uint16_t index)> onStatus;
  // Asked before every exchange; true ends the scan there.
  std::function<bool()> isStopped;
  // Every entry read, answered or failed, as soon as it is read.
  std::function<void(const ODScanEntry&)> onEntry;

  // Scans the ranges in order and returns every entry read.
  QList<ODScanEntry> Scan(const QList<Range>& pRanges);
  // True when the last scan ended at a stop.
  bool Stopped() const { return mStopped; }

  // The longest time between two turns of the window while exchanges go on.
  static constexpr std::chrono::milliseconds kTurnInterval{20};

 private:
  using clock = std::chrono::steady_clock;
  void ScanObjectRange(uint16_t pFirst, uint16_t pLast, QList<ODScanEntry>& pEntries);
  // Reads one entry; false (nothing sent) when the scan was stopped.
  bool Read(uint16_t pIndex, uint8_t pSubindex, QList<ODScanEntry>& pEntries, ODScanEntry& pEntry);
  void TakeTurn(uint16_t pIndex);

  tCANopenPEAK& mMaster;
  IPrompter& mPrompter;
  bool mStopped = false;
  clock::time_point mLastTurn;
};
