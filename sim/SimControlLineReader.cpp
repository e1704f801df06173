#include "sim/SimControlLineReader.h"

namespace sim {

void SimControlLineReader::complete(QList<Line>& pOut) {
  if (!mTooLong) {
    if (mPending.endsWith('\r')) mPending.chop(1);
    mTooLong = mPending.size() > kMaxLine;
  }
  Line line;
  line.tooLong = mTooLong;
  if (!mTooLong) line.text = QString::fromLocal8Bit(mPending);
  pOut.append(line);
  mPending.clear();
  mTooLong = false;
}

QList<SimControlLineReader::Line> SimControlLineReader::feed(QByteArrayView pBytes) {
  QList<Line> out;
  while (!pBytes.isEmpty()) {
    const qsizetype lf = pBytes.indexOf('\n');
    const QByteArrayView piece = lf < 0 ? pBytes : pBytes.first(lf);
    if (!mTooLong) {
      // Room for the line and the CR of a CR LF line break; beyond it the line is dropped as it comes.
      if (mPending.size() + piece.size() > kMaxLine + 1) {
        mTooLong = true;
        mPending.clear();
      } else {
        mPending.append(piece);
      }
    }
    if (lf < 0) break;
    complete(out);
    pBytes = pBytes.sliced(lf + 1);
  }
  return out;
}

QList<SimControlLineReader::Line> SimControlLineReader::finish() {
  QList<Line> out;
  if (mTooLong || !mPending.isEmpty()) complete(out);
  return out;
}

}  // namespace sim
