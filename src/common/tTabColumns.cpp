/*
 * Turns tab-separated lines into blank-padded columns in two passes: the first records the widest
 * field of each column, the second pads to these widths. Both split lines through Fields, so they
 * agree on what a column is.
 */
#include "common/tTabColumns.h"

#include <algorithm>

QStringList tTabColumns::Fields(const QString& pLine) {
  QStringList fields;
  const QStringView line = QStringView(pLine);
  qsizetype end = line.size();
  while (end > 0 && line[end - 1] == QLatin1Char('\t')) --end;
  qsizetype start = 0;
  while (true) {
    qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
    // A tab at or after end belongs to the dropped trailing run, so this is the last field.
    // "a\t\tb\t" has end 4 and gives "a" and "b".
    if (tab < 0 || tab >= end) {
      fields << line.mid(start, end - start).toString();
      return fields;
    }
    fields << line.mid(start, tab - start).toString();
    start = tab;
    while (start < end && line[start] == QLatin1Char('\t')) ++start;
  }
}

QStringList tTabColumns::Align(const QStringList& pLines, int pGap) {
  tTabColumns columns(pGap);
  for (const QString& line : pLines) columns.Widen(line);
  return columns.Pad(pLines);
}

bool tTabColumns::Widen(const QString& pLine) {
  if (!pLine.contains(QLatin1Char('\t'))) return false;
  const QStringList fields = Fields(pLine);
  bool grew = false;
  for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
    if (i >= mWidths.size()) mWidths << 0;
    if (fields[i].size() > mWidths[i]) {
      mWidths[i] = int(fields[i].size());
      grew = true;
    }
  }
  return grew;
}

QString tTabColumns::Pad(const QString& pLine) const {
  if (!pLine.contains(QLatin1Char('\t'))) return pLine;
  const QStringList fields = Fields(pLine);
  QString out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    out += fields[i];
    if (i + 1 == fields.size()) break;
    const int width = i < mWidths.size() ? mWidths[i] : 0;
    // A line never given to Widen may exceed its column; the blanks then stop at the gap instead
    // of going negative. Width 5, field 3 and gap 2 give 4 blanks.
    out += QString(std::max<qsizetype>(width - fields[i].size(), 0) + mGap, QLatin1Char(' '));
  }
  return out;
}

QStringList tTabColumns::Pad(const QStringList& pLines) const {
  QStringList out;
  out.reserve(pLines.size());
  for (const QString& line : pLines) out << Pad(line);
  return out;
}
