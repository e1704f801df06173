/*
 * Ranks captions by their index in a fixed list and inserts a page before the first tab that ranks
 * higher.
 */
#include "DevelopmentPageOrder.h"

#include <QStringList>
#include <QTabWidget>

namespace {

int Rank(const QString& pCaption) {
  static const QStringList kOrder = {QStringLiteral("Schreiber"), QStringLiteral("Diverses"),
                                     QStringLiteral("OD Scan"),   QStringLiteral("EEPROM"),
                                     QStringLiteral("EEPROM 2"),  QStringLiteral("LSS"),
                                     QStringLiteral("Bootloader")};
  const qsizetype i = kOrder.indexOf(pCaption);
  return i < 0 ? int(kOrder.size()) : int(i);
}

}  // namespace

void InsertDevelopmentPage(QTabWidget* pPages, QWidget* pPage, const QString& pCaption) {
  const int rank = Rank(pCaption);
  int at = pPages->count();
  for (int i = 0; i < pPages->count(); ++i) {
    // The comparison is strict, so a page goes behind tabs of equal rank. With "Schreiber" (0) and
    // "LSS" (5) present, "EEPROM" (3) stops at "LSS" and lands at index 1.
    if (Rank(pPages->tabText(i)) > rank) {
      at = i;
      break;
    }
  }
  pPages->insertTab(at, pPage, pCaption);
}
