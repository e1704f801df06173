/*
 * Each accepted key returns early; whatever matches no rule falls through to the null character.
 */
#include "calibration/ReferenceKeyFilter.h"

void FilterReferenceKey(const QString& pText, int pCursor, const QString& pSelected, QChar pDecimal,
                        QChar& pKey) {
  const QChar key = pKey;
  if (key == QChar(8) || (key >= QLatin1Char('0') && key <= QLatin1Char('9'))) return;
  if (key == QLatin1Char('+') || key == QLatin1Char('-')) {
    const bool hasSign = pText.contains(QLatin1Char('+')) || pText.contains(QLatin1Char('-'));
    if (pCursor == 0 && (!pSelected.isEmpty() || !hasSign)) return;
    pKey = QChar(0);
    return;
  }
  if (key == QLatin1Char(',') || key == QLatin1Char('.')) {
    // Replaced before the checks: with a comma as separator, a dot typed into "10" becomes a
    // comma, and in "10,5" it is dropped.
    pKey = pDecimal;
    if (pSelected.contains(pDecimal)) return;
    if (!pText.contains(pDecimal)) return;
    pKey = QChar(0);
    return;
  }
  pKey = QChar(0);
}
