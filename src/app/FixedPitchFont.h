#pragma once

#include <QFont>

// A font in which every character has the same width, for text whose columns are padded with blanks
// (listings, reports, hex dumps). The desktop's fixed font comes first; where that name resolves to a
// proportional family on this machine (a font alias pointing elsewhere, a desktop without a fixed font),
// an installed fixed-pitch family of the same size is taken instead.
QFont FixedPitchFont();
// The same, starting from pPreferred instead of the desktop's fixed font.
QFont FixedPitchFont(const QFont& pPreferred);
