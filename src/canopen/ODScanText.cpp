/*
 * Turns scan results into the German text lines that are shown and saved. The start, end and stop
 * lines share one time stamp format, while an entry line joins the index columns either with
 * several readings of the same 32 bits or with an error text. The functions keep no state; the
 * caller passes the time and the locale, and puts the lines in order before writing them.
 */
#include "canopen/ODScanText.h"

#include <bit>

#include "can/SdoErrorText.h"
#include "canopen/ODScanner.h"
#include "common/tTextFile.h"

namespace ODScanText {

namespace {

QString Stamp(const QDateTime& pNow, const QLocale& pLocale) {
  // The long time format without the time zone.
  QString timeFormat = pLocale.timeFormat(QLocale::LongFormat);
  // Removing the letter can leave a blank at the end, which trimmed() takes off below.
  timeFormat.remove(QLatin1Char('t'));
  return pLocale.toString(pNow.date(), QLocale::ShortFormat) + QStringLiteral(" um ") +
         pLocale.toString(pNow.time(), timeFormat.trimmed()) + QStringLiteral(" !");
}

// pDigits is a minimum width: 0x2F with 4 digits gives "002F", and a longer value is not cut.
QString Hex(uint32_t pValue, int pDigits) {
  return QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString StartLine(const QDateTime& pNow, const QLocale& pLocale) {
  return QStringLiteral("Scan gestartet am ") + Stamp(pNow, pLocale);
}

QString HeaderLine() {
  return QStringLiteral("Index\tSubindex\tHex\tUInt32\tInt32\tVisibleString");
}

QString EndLine(const QDateTime& pNow, const QLocale& pLocale) {
  return QStringLiteral("Scan abgeschlossen am ") + Stamp(pNow, pLocale);
}

QString StoppedLine(const QDateTime& pNow, const QLocale& pLocale) {
  return QStringLiteral("Scan abgebrochen am ") + Stamp(pNow, pLocale);
}

QString FloatText(uint32_t pBits, const QLocale& pLocale) {
  QLocale locale = pLocale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // The float is widened to double without loss, so 15 digits can show its rounding: 0x3DCCCCCD
  // gives 0.100000001490116. The upper case also applies to "nan" and "inf".
  return locale.toString(double(std::bit_cast<float>(pBits)), 'g', 15).toUpper();
}

QString CharacterText(uint32_t pValue) {
  // 0x80..0x9F of the Windows ANSI code page (1252); 0 where it has no character.
  static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  QString text;
  for (int i = 0; i < 4; ++i) {
    const auto byte = uint8_t(pValue >> (8 * i));
    char16_t c = byte;
    if (byte < 0x20 || byte == 0x7F) c = 0;
    // Only this block needs the table, since from 0xA0 on the code page agrees with Unicode. The
    // value 0x80394241 is read as 41 42 39 80 and gives "AB9€".
    if (byte >= 0x80 && byte < 0xA0) c = kHigh[byte - 0x80];
    text += c ? QChar(c) : QLatin1Char('.');
  }
  return text;
}

QString EntryLine(const ODScanEntry& pEntry, uint8_t pNodeID, const QLocale& pLocale) {
  const QString head = Hex(pEntry.index, 4) + QLatin1Char('\t') + Hex(pEntry.subindex, 2) + QLatin1Char('\t');
  // After a failure data is no value of the object, so it goes to the error text instead of the
  // number columns.
  if (!pEntry.answered()) return head + SdoErrorText(pEntry.result, pEntry.data, pEntry.canErr, pNodeID);
  const uint32_t v = pEntry.data;
  return head + Hex(v, 8) + QLatin1Char('\t') + QString::number(v) + QLatin1Char('\t') +
         QString::number(int32_t(v)) + QLatin1Char('\t') + FloatText(v, pLocale) + QLatin1Char('\t') +
         CharacterText(v);
}

bool Write(const QString& pPath, const QStringList& pLines, QString* pError) {
  return tTextFile::WriteCrLfLines(pPath, pLines, pError);
}

}  // namespace ODScanText
