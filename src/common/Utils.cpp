/*
 * Serves date-time values in days, interpolation, the filtering of typed keys and scaled waits.
 * The key filter sorts a key by its character and then, where the flags ask for it, tries the text
 * it would produce as a number. Waits share one scale and one running total, both kept for the
 * life of the program.
 */
#include "common/Utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/tCancelToken.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

double initialDelayScale() {
  bool ok = false;
  const double v = qEnvironmentVariable("SENDARO_DELAY_SCALE").toDouble(&ok);
  return ok && v >= 0 ? v : 1.0;
}

double& delayScale() {
  static double scale = initialDelayScale();
  return scale;
}

bool isUmlaut(QChar c) {
  static const QString umlauts = QStringLiteral("ÄÖÜäöü");
  return umlauts.contains(c);
}

enum class Check { None, Float, Hex };

bool passesCheck(const QString& text, Check check) {
  bool ok = true;
  if (check == Check::Float) {
    QLocale().toDouble(text, &ok);
  } else if (check == Check::Hex) {
    const QString digits = text.startsWith(u'$') ? text.mid(1) : text;
    digits.toLongLong(&ok, 16);
    // toLongLong accepts a sign, which a hex field must not hold, so signs are ruled out here.
    ok = ok && !digits.isEmpty() && !digits.startsWith(u'+') && !digits.startsWith(u'-');
  }
  return ok;
}

}  // namespace

// Builds the time of day in whole milliseconds and divides once: 129600000 ms splits into 1 day
// and 12 hours and gives 1.5.
TDateTimeValue MsToDateTime(uint32_t ms) {
  const uint32_t days = ms / 86400000u;
  uint32_t rest = ms % 86400000u;
  const uint32_t hours = rest / 3600000u;
  rest %= 3600000u;
  const uint32_t minutes = rest / 60000u;
  rest %= 60000u;
  const uint32_t seconds = rest / 1000u;
  const uint32_t millis = rest % 1000u;
  const double timeOfDay = (((hours * 60.0 + minutes) * 60.0 + seconds) * 1000.0 + millis) / kMsPerDay;
  return days + timeOfDay;
}

TDateTimeValue TimeOfDayAsDateTime() {
  return QTime::currentTime().msecsSinceStartOfDay() / kMsPerDay;
}

TDateTimeValue NowAsDateTime() {
  const QDateTime now = QDateTime::currentDateTime();
  static const QDate epoch(1899, 12, 30);
  return epoch.daysTo(now.date()) + now.time().msecsSinceStartOfDay() / kMsPerDay;
}

bool TimeoutElapsed(TDateTimeValue pStart, TDateTimeValue pDifference) {
  if (pStart < 1.0 && pDifference > 1.0)
    throw eUtils(
        QStringLiteral("Startzeit mit Jahresangabe und Differenzzeit ohne Jahresangabe ist unzulässig!"));
  if (pStart < 0 && pDifference < 0)
    throw eUtils(QStringLiteral("Start- bzw. Differenzzeit dürfen nicht negativ sein!"));
  // A start below 1 carries no date, so it is compared with the time of day alone.
  const TDateTimeValue now = pStart >= 1.0 ? NowAsDateTime() : TimeOfDayAsDateTime();
  double elapsed = now - pStart;
  // From one day upwards only whole seconds count: with a difference of 1.0, 86400.4 elapsed
  // seconds are cut to 86400 and the time is not yet over.
  if (pDifference >= 1.0) elapsed = std::trunc(elapsed * 86400.0) / 86400.0;
  return elapsed > pDifference;
}

double Interpolate(double SignalBA, double SignalBE, double MBA, double MBE, double Value) {
  // Equal MBA and MBE would divide by zero. Signals 4 to 20 over 0 to 100 give 4 + 16 / 100 * 25 =
  // 8 at Value 25; a Value outside the range is extrapolated.
  if (MBA == MBE) throw eUtils(QString::asprintf("MBA = MBE (%f) ist unzulässig!", MBA));
  if (SignalBA == SignalBE)
    throw eUtils(QString::asprintf("SignalBA = SignalBE (%f) ist unzulässig!", SignalBA));
  return SignalBA + (SignalBE - SignalBA) / (MBE - MBA) * (Value - MBA);
}

void FilterKey(const QString& pText, int pCursor, int pSelLength, QChar& pKey, tKeyFilterFlags pFlags,
               const tExtraChars& pExtra, int pMaxLength) {
  const ushort code = pKey.unicode();
  // Backspace and typing over a selection pass in a full field, as neither makes the text longer.
  if ((pFlags & kfMaxLength) && code != 8 && pSelLength == 0 && pText.size() >= pMaxLength) {
    pKey = QChar(0);
    return;
  }
  if ((pFlags & kfExtraChars) && code < 256 && pExtra.test(code)) return;

  const bool noCheckFlags = (pFlags & (kfLetters | kfUmlauts | kfExtraChars)) || (pFlags & 0xFC00);
  Check check = Check::None;
  bool accept = false;
  if (code == 1 || code == 3 || code == 8 || code == 13 || code == 22 || code == 24) {
    accept = true;
  } else if (pKey == u'$') {
    accept = pFlags & kfHexPrefix;
    check = Check::Hex;
  } else if (pKey == u',' || pKey == u'.') {
    accept = pFlags & kfDecimal;
    // Either separator becomes the locale's, because the trial parse reads the text with the same
    // locale.
    if (accept) pKey = QLocale().decimalPoint().at(0);
    check = Check::Float;
  } else if (pKey == u'-') {
    accept = pFlags & kfMinus;
    check = Check::Float;
  } else if (pKey >= u'0' && pKey <= u'9') {
    accept = pFlags & (kfDecimal | kfDigits | kfHex | kfHexPrefix);
    if (!noCheckFlags) {
      if (pFlags & (kfDecimal | kfDigits)) check = Check::Float;
      // Set last, so hex wins when both kinds are allowed; a digit typed after A would fail as a
      // decimal number.
      if (pFlags & (kfHex | kfHexPrefix)) check = Check::Hex;
    }
  } else if ((pKey >= u'A' && pKey <= u'F') || (pKey >= u'a' && pKey <= u'f')) {
    accept = pFlags & (kfLetters | kfHex | kfHexPrefix);
    if (pFlags & kfUpperCase) pKey = pKey.toUpper();
    if (!(pFlags & (kfMinus | kfDecimal)) && !noCheckFlags) check = Check::Hex;
  } else if ((pKey >= u'G' && pKey <= u'Z') || (pKey >= u'g' && pKey <= u'z')) {
    accept = pFlags & kfLetters;
    if (pFlags & kfUpperCase) pKey = pKey.toUpper();
  } else if (isUmlaut(pKey)) {
    accept = pFlags & kfUmlauts;
    if (pFlags & kfUpperCase) pKey = pKey.toUpper();
  }
  if (!accept) {
    pKey = QChar(0);
    return;
  }
  if (check == Check::None) return;

  const int cursor = qBound(0, pCursor, int(pText.size()));
  QString wouldBe = pText;
  wouldBe.replace(cursor, qMax(0, pSelLength), pKey);
  // A lone character skips the parse, so that an entry can begin with a minus or $. With 12 in the
  // field, a minus at cursor 0 gives -12 and passes, at cursor 2 it gives 12- and is rejected.
  if (wouldBe.isEmpty() || wouldBe.size() == 1) return;
  if (!passesCheck(wouldBe, check)) pKey = QChar(0);
}

void SetDelayScale(double scale) {
  delayScale() = scale < 0 ? 0 : scale;
}
double DelayScale() {
  return delayScale();
}

namespace {
double& delayedTotal() {
  static double total = 0;
  return total;
}
}  // namespace

double DelayedMilliseconds() {
  return delayedTotal();
}

void Delay(bool processMessages, double milliseconds) {
  if (milliseconds < 0) throw eUtils(QStringLiteral("Negatives Delay ist nicht erlaubt!"));
  using clock = std::chrono::steady_clock;
  // Counts the scaled wait in full and up front, even when a cancellation cuts it short.
  delayedTotal() += milliseconds * delayScale();
  const auto deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(
                         std::chrono::duration<double, std::milli>(milliseconds * delayScale()));
  while (true) {
    const auto now = clock::now();
    if (now >= deadline) break;
    const auto remaining = deadline - now;
    // Longer waits sleep in 5 ms slices to notice a cancellation; the last 10 ms are slept in one
    // go up to the deadline.
    if (processMessages && remaining > std::chrono::milliseconds(10)) {
      // A job that is cancelled stops waiting: its next exchange ends the step.
      if (tCancelToken::CurrentCancelled()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      std::this_thread::sleep_until(deadline);
    }
  }
}
