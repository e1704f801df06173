/*
 * Chooses a font by checking what a candidate resolves to on this machine, and hands back the
 * preferred font unchanged if none qualifies.
 */
#include "FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

// Tried first, in this order, before any other fixed-pitch family: common, complete and legible.
const char* const kKnownFamilies[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono",
                                      "Nimbus Mono PS",   "Ubuntu Mono",    "FreeMono",
                                      "Courier New"};

QFont WithFamily(const QFont& pSize, const QString& pFamily) {
  QFont font(pSize);
  font.setFamilies({pFamily});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace

QFont FixedPitchFont(const QFont& pPreferred) {
  // QFontInfo describes the font that was actually matched, whereas QFont::fixedPitch() would only
  // repeat what was requested.
  if (QFontInfo(pPreferred).fixedPitch()) return pPreferred;
  QStringList candidates;
  for (const char* family : kKnownFamilies) candidates << QString::fromLatin1(family);
  for (const QString& family : QFontDatabase::families())
    if (!candidates.contains(family) && !QFontDatabase::isPrivateFamily(family)) candidates << family;
  for (const QString& family : candidates) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    const QFont font = WithFamily(pPreferred, family);
    // The database flag above only screens the family name; matching at this size and style can
    // still substitute another font, so the resolved result is tested as well.
    if (QFontInfo(font).fixedPitch()) return font;
  }
  return pPreferred;  // no fixed-pitch font installed at all
}

QFont FixedPitchFont() {
  return FixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}
