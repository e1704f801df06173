/*
 * Keeps recorded samples in compact form and turns them into text only when a row is asked for.
 * Values and failures both enter through Add, which appends one row and notifies attached views.
 * Reading reverses this: Time combines the stored milliseconds with the UTC offset valid for that
 * row, and Text formats the number or looks up the failure text. Rows are only appended, which
 * keeps the offset list sorted by row.
 */
#include "SchreiberTableModel.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>

#include "device/DeviceInfo.h"

SchreiberTableModel::SchreiberTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString SchreiberTableModel::StampText(const QDateTime& pTime) {
  const QLocale locale = QLocale::system();
  // The long time format without the time zone, its seconds with milliseconds.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));
  timeFormat = timeFormat.trimmed();
  // The quotes make the decimal point literal text in the time format: with a comma, "HH:mm:ss"
  // becomes "HH:mm:ss','zzz".
  const QString milliseconds = QStringLiteral("ss'%1'zzz").arg(locale.decimalPoint());
  if (timeFormat.contains(QLatin1String("ss")))
    timeFormat.replace(QLatin1String("ss"), milliseconds);
  else
    timeFormat += QLatin1Char(' ') + milliseconds;
  return locale.toString(pTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(pTime.time(), timeFormat);
}

void SchreiberTableModel::AddValue(const QDateTime& pTime, double pValue, int pDigits) {
  Add(pTime, pValue, pDigits, false);
}

void SchreiberTableModel::AddFailure(const QDateTime& pTime, const QString& pText) {
  auto it = mTextIndex.constFind(pText);
  if (it == mTextIndex.cend()) {
    it = mTextIndex.insert(pText, int(mTexts.size()));
    mTexts.append(pText);
  }
  // The text's index travels in the value field; a double holds such integers exactly, so Text can
  // cast it back.
  Add(pTime, double(*it), 0, true);
}

void SchreiberTableModel::Add(const QDateTime& pTime, double pValue, int pDigits, bool pFailed) {
  const qsizetype row = Count();
  const int offset = pTime.offsetFromUtc();
  beginInsertRows({}, int(row), int(row));
  // If rows 0 to 99 are taken at 3600 and row 100 at 7200, the list holds {0, 3600} and {100,
  // 7200}.
  if (mOffsets.empty() || mOffsets.back().second != offset) mOffsets.emplace_back(row, offset);
  Sample s{};
  s.msecs = pTime.toMSecsSinceEpoch();
  // 0x3FFF is the largest value that fits the signed 15-bit field.
  s.digits = std::clamp(pDigits, 0, 0x3FFF);
  // A signed one-bit field can hold only 0 and -1, so -1 stands for true.
  s.failed = pFailed ? -1 : 0;
  s.value = pValue;
  mSamples.push_back(s);
  endInsertRows();
}

QDateTime SchreiberTableModel::Time(qsizetype pRow) const {
  // Finds the first entry that starts after the row; the one before it applies. With entries at
  // rows 0 and 100, row 50 finds the second and uses the first.
  const auto next = std::upper_bound(mOffsets.begin(), mOffsets.end(), pRow,
                                     [](qsizetype row, const auto& entry) { return row < entry.first; });
  const int offset = next == mOffsets.begin() ? 0 : std::prev(next)->second;
  return QDateTime::fromMSecsSinceEpoch(mSamples[size_t(pRow)].msecs, QTimeZone(offset));
}

QString SchreiberTableModel::Stamp(qsizetype pRow) const {
  return StampText(Time(pRow));
}

QString SchreiberTableModel::Text(qsizetype pRow) const {
  const Sample& s = mSamples[size_t(pRow)];
  if (s.failed) return mTexts.value(qsizetype(s.value));
  return DeviceInfo::FixedText(s.value, int(s.digits), QLocale::system());
}

int SchreiberTableModel::rowCount(const QModelIndex& pParent) const {
  return pParent.isValid() ? 0 : int(mSamples.size());
}

int SchreiberTableModel::columnCount(const QModelIndex& pParent) const {
  return pParent.isValid() ? 0 : 2;
}

QVariant SchreiberTableModel::data(const QModelIndex& pIndex, int pRole) const {
  if (pRole != Qt::DisplayRole || !pIndex.isValid() || pIndex.row() >= rowCount()) return {};
  return pIndex.column() == 0 ? Stamp(pIndex.row()) : Text(pIndex.row());
}
