#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <deque>
#include <utility>
#include <vector>

// Every sample of the recorder, kept as numbers: the moment (milliseconds since the epoch) and the
// pressure with its number of decimals, or for a sample that failed the index of its text (the few
// distinct failure texts are kept once). 16 bytes a sample, so that a recording of eight hours at 100 ms
// stays below 5 MB. The table shown is a view on them that formats only the rows it draws; the file
// written from it has one line a sample, as the rows read: date and time, a tab, the value or the text.
class SchreiberTableModel : public QAbstractTableModel {
 public:
  explicit SchreiberTableModel(QObject* parent = nullptr);

  void AddValue(const QDateTime& pTime, double pValue, int pDigits);
  void AddFailure(const QDateTime& pTime, const QString& pText);

  qsizetype Count() const { return qsizetype(mSamples.size()); }
  QString Stamp(qsizetype pRow) const;
  QString Text(qsizetype pRow) const;
  // The row as the file holds it: date and time, a tab, the value or the failure text.
  QString Line(qsizetype pRow) const { return Stamp(pRow) + QLatin1Char('\t') + Text(pRow); }

  // The table's date-and-time text of a moment: the system's short date and long time, with milliseconds.
  static QString StampText(const QDateTime& pTime);

  int rowCount(const QModelIndex& pParent = {}) const override;
  int columnCount(const QModelIndex& pParent = {}) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;

 private:
  struct Sample {
    qint64 msecs : 48;
    qint64 digits : 15;  // decimals of the value
    qint64 failed : 1;   // value holds the index of the failure text
    double value;
  };
  static_assert(sizeof(Sample) == 16);

  void Add(const QDateTime& pTime, double pValue, int pDigits, bool pFailed);
  // The moment of a row in the offset from UTC it was taken in.
  QDateTime Time(qsizetype pRow) const;

  std::deque<Sample> mSamples;
  // The first row taken at each offset from UTC (seconds): a new entry only when the offset changes.
  std::vector<std::pair<qsizetype, int>> mOffsets;
  QStringList mTexts;
  QHash<QString, int> mTextIndex;
};
