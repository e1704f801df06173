#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Tab-separated lines as padded columns, for a view in a monospaced font: every field of a line but its
// last is followed by blanks up to its column's width and a gap. A run of tabs separates two fields once
// (the reports put as many tabs as reach the next stop of 8 characters), and tabs at a line's end are
// dropped. A line's last field widens no column: a heading or a long value at the end stands on its
// own. Only the view is padded; the text that is saved keeps its tabs.
//
// The columns grow with the lines given to Widen, so that a listing that grows while it is shown can be
// padded line by line; when a column grows, the lines shown before it need padding anew.
class tTabColumns {
 public:
  explicit tTabColumns(int pGap = 2) : mGap(pGap) {}

  // The fields of a line (a line without a tab is one field).
  static QStringList Fields(const QString& pLine);
  // The lines padded to the widest field of each column.
  static QStringList Align(const QStringList& pLines, int pGap = 2);

  // Widens the columns to pLine's fields; true when one of them grew.
  bool Widen(const QString& pLine);
  // The line padded to the present widths.
  QString Pad(const QString& pLine) const;
  QStringList Pad(const QStringList& pLines) const;
  // The width of each column in characters, the gap not counted.
  const QList<int>& Widths() const { return mWidths; }
  void Clear() { mWidths.clear(); }

 private:
  int mGap;
  QList<int> mWidths;
};
