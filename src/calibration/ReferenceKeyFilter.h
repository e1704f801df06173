#pragma once

#include <QChar>
#include <QString>

// The key filter of the reference-pressure fields of both calibration dialogs, for one typed character
// in a field holding pText with the caret at pCursor and the text pSelected selected:
//   - Backspace and the digits pass;
//   - "+" or "-" passes only with the caret at the start, and only when text is selected or the field
//     holds no sign yet;
//   - "," or "." becomes pDecimal and passes when the selection holds a decimal separator, or, without
//     such a selection, when the field holds none yet;
//   - everything else is dropped.
// pKey is changed to what goes into the field, or set to the null character when the key is dropped.
void FilterReferenceKey(const QString& pText, int pCursor, const QString& pSelected, QChar pDecimal,
                        QChar& pKey);
