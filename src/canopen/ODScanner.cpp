/*
 * Parses range texts and walks the object dictionary with one blocking read after another. Scan
 * goes through its ranges in order, ScanObjectRange chooses the subindexes, and Read does each
 * exchange, appends the entry and hands it to onEntry. A stop seen in Read sets mStopped, which
 * ends the loops above it; the entries read until then are still returned.
 */
#include "canopen/ODScanner.h"

#include "can/tCANopenPEAK.h"
#include "common/IPrompter.h"
#include "common/tCancelToken.h"

const QList<ODScanner::NamedRange>& ODScanner::CheckBoxRanges() {
  static const QList<NamedRange> ranges = {
      {QStringLiteral("1xxx"), {0x1000, 0x1FFF}}, {QStringLiteral("2xxx-5xxx"), {0x2000, 0x5FFF}},
      {QStringLiteral("6xxx"), {0x6000, 0x6FFF}}, {QStringLiteral("7xxx-9xxx"), {0x7000, 0x9FFF}},
      {QStringLiteral("Axxx"), {0xA000, 0xAFFF}}, {QStringLiteral("Bxxx-Fxxx"), {0xB000, 0xFFFF}},
  };
  return ranges;
}

namespace {

std::optional<uint16_t> ParseIndex(QString pText) {
  pText = pText.trimmed();
  if (pText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    pText = pText.mid(2);
  else if (pText.startsWith(QLatin1Char('$')))
    pText = pText.mid(1);
  // Four hexadecimal digits are the most a 16-bit index can have, so the cast below loses nothing.
  if (pText.isEmpty() || pText.size() > 4) return std::nullopt;
  bool ok = false;
  const uint value = pText.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return uint16_t(value);
}

}  // namespace

std::optional<QList<ODScanner::Range>> ODScanner::ParseRanges(const QString& pText, QString* pError) {
  QList<Range> ranges;
  const QStringList items = pText.split(QLatin1Char(','));
  for (const QString& raw : items) {
    const QString item = raw.trimmed();
    bool named = false;
    // Captions are compared before the text is split at a dash: "2xxx-5xxx" contains one itself,
    // and its halves are no hexadecimal numbers.
    for (const NamedRange& n : CheckBoxRanges())
      if (item.compare(n.caption, Qt::CaseInsensitive) == 0) {
        ranges << n.range;
        named = true;
      }
    if (named) continue;
    if (item.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
      for (const NamedRange& n : CheckBoxRanges()) ranges << n.range;
      continue;
    }
    const int dash = item.indexOf(QLatin1Char('-'));
    const auto first = ParseIndex(dash < 0 ? item : item.left(dash));
    const auto last = dash < 0 ? first : ParseIndex(item.mid(dash + 1));
    if (!first || !last || *last < *first) {
      if (pError) *pError = item;
      return std::nullopt;
    }
    // Ranges stay in the order given and are not merged, so an index named twice is scanned twice.
    ranges << Range{*first, *last};
  }
  return ranges;
}

ODScanner::ODScanner(tCANopenPEAK& pMaster, IPrompter& pPrompter) : mMaster(pMaster), mPrompter(pPrompter) {}

QList<ODScanEntry> ODScanner::Scan(const QList<Range>& pRanges) {
  // Cleared here so that a scanner stopped once can scan again.
  mStopped = false;
  QList<ODScanEntry> entries;
  for (const Range& r : pRanges) {
    if (mStopped) break;
    ScanObjectRange(r.first, r.last, entries);
  }
  return entries;
}

void ODScanner::TakeTurn(uint16_t pIndex) {
  if (onStatus) onStatus(pIndex);
  mLastTurn = clock::now();
}

bool ODScanner::Read(uint16_t pIndex, uint8_t pSubindex, QList<ODScanEntry>& pEntries, ODScanEntry& pEntry) {
  // The turn comes before the stop check, so a stop requested while onStatus runs already prevents
  // this exchange.
  if (clock::now() - mLastTurn >= kTurnInterval) TakeTurn(pIndex);
  if ((isStopped && isStopped()) || tCancelToken::CurrentCancelled()) {
    mStopped = true;
    return false;
  }
  pEntry = ODScanEntry{};
  pEntry.index = pIndex;
  pEntry.subindex = pSubindex;
  pEntry.result = mMaster.RW_Object(atRead, pIndex, pSubindex, pEntry.data, pEntry.canErr, 0);
  // The size belongs to the master's latest answer, so it is fetched right after the exchange,
  // before onEntry could start another one.
  pEntry.size = pEntry.result == 0 ? mMaster.LastAnswerSize() : 0;
  pEntries << pEntry;
  if (onEntry) onEntry(pEntry);
  return true;
}

void ODScanner::ScanObjectRange(uint16_t pFirst, uint16_t pLast, QList<ODScanEntry>& pEntries) {
  // The first index of a range always shows in the status.
  mLastTurn = clock::time_point{};
  // The counter is wider than an index: a 16-bit one would wrap from 0xFFFF to 0 and never end a
  // range up to 0xFFFF.
  for (uint32_t index = pFirst; index <= pLast; ++index) {
    ODScanEntry entry;
    if (!Read(uint16_t(index), 0, pEntries, entry)) return;
    // Subindex 0 is taken as the number of sub-entries only from 1 to 254. An answer of 4 leads to
    // reads of subindexes 1 to 4, while 0x00020192 is kept as a plain value. A sub-entry that
    // fails does not end the walk; its entry is recorded and the next one is read.
    if (!entry.answered() || entry.data < 1 || entry.data > 254) continue;
    const uint32_t subEntries = entry.data;
    for (uint32_t sub = 1; sub <= subEntries; ++sub) {
      ODScanEntry subEntry;
      if (!Read(uint16_t(index), uint8_t(sub), pEntries, subEntry)) return;
    }
  }
}
