#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// The start of a calibration run as the record file keeps it: the short date and the long time of the
// locale the run was recorded in ("18.12.26 07:15:32 MEZ", "12/18/26 7:15:32 AM EST"), read back in the
// system's locale, else in German, American or British English or the C locale. A zone named by an
// abbreviation (which several zones share) is taken as this machine's, where the run was recorded; UTC and
// fixed offsets as they say.
class CliRecordDate {
 public:
  // The moment, invalid when the text is in none of these forms.
  static QDateTime Parse(const QString& pText);
  // The moment as every time of the JSON output (UTC, ISO 8601 with microseconds); null when unknown.
  static QJsonValue Json(const QString& pText);
};
