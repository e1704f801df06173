#include "cli/CliRecordDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <chrono>

#include "cli/CliMessage.h"

namespace {

// The moment of pText in pFormat of pLocale, in local time; a two-digit year is one of this century (Qt
// reads 19yy).
QDateTime InLocale(const QLocale& pLocale, const QString& pText, const QString& pFormat) {
  QDateTime t = pLocale.toDateTime(pText, pFormat);
  if (t.isValid() && !pFormat.contains(QLatin1String("yyyy")) && t.date().year() < 2000) t = t.addYears(100);
  return t;
}

// The wall-clock time pLocal in the zone pZone names: UTC or a fixed offset ("UTC", "GMT+01:00",
// "+0530"); any other name (an abbreviation such as "CET", which several zones share) is this machine's
// zone, where the run was recorded.
QDateTime InZone(const QDateTime& pLocal, const QString& pZone) {
  static const QRegularExpression offset(
      QStringLiteral("^(?:UTC|GMT|Z)?(?:([+-])(\\d\\d?)(?::?(\\d\\d))?)?$"));
  const QRegularExpressionMatch m = offset.match(pZone);
  if (!m.hasMatch() || pZone.isEmpty()) return pLocal;
  int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
  if (m.captured(1) == QLatin1String("-")) seconds = -seconds;
  return QDateTime(pLocal.date(), pLocal.time(), Qt::OffsetFromUTC, seconds);
}

}  // namespace

QDateTime CliRecordDate::Parse(const QString& pText) {
  const QString text = pText.trimmed();
  if (text.isEmpty()) return {};
  const QLocale locales[] = {QLocale::system(), QLocale(QLocale::German, QLocale::Germany),
                             QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()};
  for (const QLocale& locale : locales) {
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString time = locale.timeFormat(QLocale::LongFormat);
    // The zone at the end, as a name of its own.
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    if (time.endsWith(QLatin1String(" t")) && blank > 0) {
      const QDateTime t = InLocale(locale, text.left(blank), date + QLatin1Char(' ') + time.chopped(2));
      if (t.isValid()) return InZone(t, text.mid(blank + 1));
      continue;
    }
    const QDateTime t = InLocale(locale, text, date + QLatin1Char(' ') + time);
    if (t.isValid()) return t;
  }
  return {};
}

QJsonValue CliRecordDate::Json(const QString& pText) {
  const QDateTime t = Parse(pText);
  if (!t.isValid()) return QJsonValue();
  return CliMessage::Time(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch())));
}
