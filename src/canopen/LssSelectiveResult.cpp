/*
 * Holds the outcome of one selective switch and words it for message boxes, the monitor and the
 * command line. The exchange fills the public fields first; the text methods only read them, so
 * they belong after it has ended. A failed request is tested before a missing confirmation,
 * because the exchange returns at once then and never waits for an answer.
 */
#include "canopen/LssSelectiveResult.h"

#include "canopen/LssMaster.h"
#include "canopen/LssTexts.h"
#include "common/TResourceHandler.h"

void LssSelectiveResult::AddForeign(const CanMsg& pMsg) {
  ++foreignCount;
  if (foreignFrames.size() < size_t(kKeptFrames)) foreignFrames.push_back(pMsg);
}

QStringList LssSelectiveResult::Reports() const {
  if (failedRequest >= 0) return {FailureText()};
  if (answered) return {};
  QString text = FailureText() + QLatin1Char('\n') +
                 ResourceHandler.getResourceString(2612).arg(LssMaster::kSelectiveWaitMs);
  if (foreignCount > 0) text += QLatin1Char('\n') + ResourceHandler.getResourceString(2613).arg(foreignCount);
  return {text};
}

QStringList LssSelectiveResult::MonitorLines() const {
  QStringList out;
  for (const CanMsg& m : foreignFrames) out << ResourceHandler.getResourceString(2610).arg(FrameText(m));
  // The count can exceed the kept frames, also through frames the master dropped and the exchange
  // added to the count alone. With 20 counted and 16 kept, 16 lines and a summary of 4 come out.
  if (foreignCount > foreignFrames.size())
    out << ResourceHandler.getResourceString(2611).arg(foreignCount - foreignFrames.size());
  return out;
}

QString LssSelectiveResult::SuccessText() const {
  if (foreignCount == 0) return ResourceHandler.getResourceString(LssTexts::kSelectiveAnswered);
  return ResourceHandler.getResourceString(2614).arg(foreignCount);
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
  // The four text ids follow the order of the requests: index 2 gives 1741 + 2 = 1743.
  if (failedRequest >= 0)
    return ResourceHandler.getResourceString(LssTexts::kCanWriteVendorId + failedRequest);
  if (!answered) return ResourceHandler.getResourceString(LssTexts::kTimeOut);
  return {};
}

QString LssSelectiveResult::FrameText(const CanMsg& pMsg) {
  const bool extended = pMsg.MsgType & MSGTYPE_EXTENDED;
  QString text = QStringLiteral("%1#").arg(pMsg.Id, extended ? 8 : 3, 16, QLatin1Char('0')).toUpper();
  // At most eight bytes are written, whatever Len says; with Len 0 the text ends at the "#".
  for (int i = 0; i < pMsg.Len && i < 8; ++i)
    text += QStringLiteral("%1").arg(pMsg.Data[i], 2, 16, QLatin1Char('0')).toUpper();
  return text;
}
