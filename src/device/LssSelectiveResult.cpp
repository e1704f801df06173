/*
 * Collects what came in while a node was addressed and turns it into message texts. AddForeign
 * counts frames, Reports decides which texts apply and takes them from ForeignReports and
 * FailureText.
 */
#include "device/LssSelectiveResult.h"

#include "common/TResourceHandler.h"
#include "device/LssTexts.h"

// The count goes on after kKeptFrames frames are stored, so it can exceed the list.
void LssSelectiveResult::AddForeign(const CanMsg& pMsg) {
  ++foreignCount;
  if (foreignFrames.size() < size_t(kKeptFrames)) foreignFrames.push_back(pMsg);
}

QStringList LssSelectiveResult::Reports() const {
  // A failed request is reported alone, without the foreign answers.
  if (failedRequest >= 0) return {FailureText()};
  QStringList out = ForeignReports();
  if (!answered) out << FailureText();
  return out;
}

QStringList LssSelectiveResult::ForeignReports() const {
  QStringList out;
  for (uint64_t i = 0; i < foreignCount && i < uint64_t(kSingleReports); ++i)
    out << ResourceHandler.getResourceString(LssTexts::kWrongAnswer);
  if (foreignCount > uint64_t(kSingleReports))
    out << ResourceHandler.getResourceString(LssTexts::kMoreWrongAnswers).arg(foreignCount - kSingleReports);
  return out;
}

QString LssSelectiveResult::FailureText() const {
  // The resource IDs must follow the order of the requests.
  if (failedRequest >= 0)
    return ResourceHandler.getResourceString(LssTexts::kCanWriteVendorId + failedRequest);
  if (!answered) return ResourceHandler.getResourceString(LssTexts::kTimeOut);
  return {};
}

QString LssSelectiveResult::FrameText(const CanMsg& pMsg) {
  const bool extended = pMsg.MsgType & MSGTYPE_EXTENDED;
  // Standard ID 0x7E4 with bytes 44 and 0A gives 7E4#440A.
  QString text = QStringLiteral("%1#").arg(pMsg.Id, extended ? 8 : 3, 16, QLatin1Char('0')).toUpper();
  for (int i = 0; i < pMsg.Len && i < 8; ++i)
    text += QStringLiteral("%1").arg(pMsg.Data[i], 2, 16, QLatin1Char('0')).toUpper();
  return text;
}
