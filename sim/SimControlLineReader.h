#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace sim {

// Cuts the bus server's input into control lines, however the input arrives in pieces. A line ends at
// LF (a CR before it is dropped). A line longer than kMaxLine bytes is one bad line: its bytes are
// dropped as they come, and it is reported once, when it ends, never split into several commands.
class SimControlLineReader {
 public:
  static constexpr qsizetype kMaxLine = 4096;

  struct Line {
    QString text;          // the line without its line break (empty for an over-long line)
    bool tooLong = false;  // the line was longer than kMaxLine bytes
  };

  // Takes the next piece of input and returns the lines it completes.
  QList<Line> feed(QByteArrayView pBytes);
  // End of input: the last line, when it has no line break.
  QList<Line> finish();

 private:
  void complete(QList<Line>& pOut);

  QByteArray mPending;
  bool mTooLong = false;
};

}  // namespace sim
