// The key filter of the calibration dialogs' reference fields.

#include <gtest/gtest.h>

#include "calibration/ReferenceKeyFilter.h"

namespace {

TEST(ReferenceKeyFilter, Table) {
  const struct {
    const char* text;
    int caret;
    const char* selected;
    char decimal;
    char key;
    char result;  // 0 = dropped
  } cases[] = {
      {"12", 2, "", '.', '5', '5'},     // digits pass
      {"12", 2, "", '.', '\b', '\b'},   // and backspace
      {"12", 0, "", '.', '-', '-'},     // a sign at the start of unsigned text
      {"12", 1, "", '.', '-', 0},       // not elsewhere
      {"-12", 0, "", '.', '+', 0},      // not a second sign
      {"-12", 0, "-1", '.', '+', '+'},  // unless the selection replaces it
      {"12", 0, "", '.', ',', '.'},     // "," becomes the locale's separator
      {"12", 0, "", ',', '.', ','},     // "." too, in a German locale
      {"1.2", 3, "", '.', '.', 0},      // no second separator
      {"1.2", 1, ".", '.', '.', '.'},   // unless it replaces the selected one
      {"1.2", 0, "1", '.', ',', 0},     // a selection without the separator does not help
      {"12", 2, "", '.', 'e', 0},       // letters are dropped
      {"12", 2, "", '.', ' ', 0},       // blanks too
      {"12", 2, "", '.', '\r', 0},      // and control characters
      {"12", 2, "", '.', '\x16', 0},
  };
  for (const auto& c : cases) {
    QChar key = QLatin1Char(c.key);
    FilterReferenceKey(QString::fromLatin1(c.text), c.caret, QString::fromLatin1(c.selected),
                       QLatin1Char(c.decimal), key);
    EXPECT_EQ(key, QChar(QLatin1Char(c.result))) << c.text << " + '" << c.key << "'";
  }
}

}  // namespace
