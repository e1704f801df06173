// odscan [--ranges LIST] [--aborts] [--out FILE] [--eds FILE]: the object-dictionary scan of the
// development page, its text on stdout and in FILE, and its electronic data sheet.

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <bit>
#include <cmath>
#include <optional>

#include "can/BitTiming.h"
#include "canopen/EdsWriter.h"
#include "canopen/ODScanText.h"
#include "canopen/ODScanner.h"
#include "cli/CliCommand.h"
#include "cli/CliMessage.h"
#include "common/TResourceHandler.h"
#include "device/DeviceErrorText.h"
#include "device/VendorNames.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The bits as a 32-bit float: a JSON number, null where JSON has none (NaN, infinity).
QJsonValue FloatValue(uint32_t pBits) {
  const double v = double(std::bit_cast<float>(pBits));
  return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QJsonObject EntryFields(const ODScanEntry& e, uint8_t pNode) {
  QJsonObject o{{QStringLiteral("node"), pNode},
                {QStringLiteral("index"), e.index},
                {QStringLiteral("subindex"), e.subindex}};
  if (e.answered()) {
    o.insert(QStringLiteral("size"), e.size);
    o.insert(QStringLiteral("hex"), CliMessage::Hex(e.data, 8));
    o.insert(QStringLiteral("uint32"), qint64(e.data));
    o.insert(QStringLiteral("int32"), qint64(int32_t(e.data)));
    o.insert(QStringLiteral("float"), FloatValue(e.data));
    o.insert(QStringLiteral("string"), ODScanText::CharacterText(e.data));
    return o;
  }
  o.insert(QStringLiteral("resultCode"), e.result);
  if (e.result == 1) o.insert(QStringLiteral("abortCode"), CliMessage::Hex(e.data, 8));
  if (e.result == 2) o.insert(QStringLiteral("driverCode"), CliMessage::Hex(e.canErr, 8));
  o.insert(QStringLiteral("text"), DeviceErrorText(e.result, e.data, e.canErr, pNode));
  return o;
}

int runODScan(CliContext& ctx, QStringList args) {
  const bool aborts = TakeFlag(args, QStringLiteral("--aborts"));
  const QString rangeText = TakeOption(args, QStringLiteral("--ranges"), QStringLiteral("all"));
  const QString outFile = TakeOption(args, QStringLiteral("--out"));
  const QString edsFile = TakeOption(args, QStringLiteral("--eds"));
  RequireNoMoreArgs(args);
  QString wrong;
  const auto ranges = ODScanner::ParseRanges(rangeText, &wrong);
  if (!ranges)
    throw CliUsageError(QStringLiteral("--ranges: \"%1\" is neither a range such as 1000-1FFF nor one of "
                                       "1xxx, 2xxx-5xxx, 6xxx, 7xxx-9xxx, Axxx, Bxxx-Fxxx, all")
                            .arg(wrong));

  tCANopenDMU& dmu = ctx.dmu();
  // A node that does not answer at all would cost one time-out per index: its device type (which every
  // CANopen node has) must answer, an abort counts as an answer.
  uint32_t data = 0, err = 0;
  const uint8_t rc = dmu.R_Object(0x1000, 0, data, err);
  if (rc == SDO_DRIVER_ERROR || rc == SDO_TIMEOUT)
    throw CliFailure(DeviceErrorText(rc, data, err, dmu.mNodeID), rc, rc == SDO_DRIVER_ERROR ? err : 0);

  // The file is written as the page saves it, in the locale's format; stdout has the C locale's numbers
  // whatever LANG says, so that a script reads them the same everywhere.
  const QLocale locale = QLocale::system();
  const QLocale stdoutLocale = QLocale::c();
  const bool json = ctx.options().json;
  const QDateTime started = QDateTime::currentDateTime();
  QStringList lines{ODScanText::StartLine(started, locale), QString(), ODScanText::HeaderLine()};
  if (!json)
    ctx.out() << ODScanText::StartLine(started, stdoutLocale) << "\n\n" << ODScanText::HeaderLine() << '\n';
  ODScanner scanner(dmu, ctx.prompter());
  // A node answers every read, with a value or an abort: one that stops answering (unplugged, reset, its
  // bus broken) ends the scan there, as a failure.
  std::optional<ODScanEntry> lost;
  scanner.isStopped = [&] { return lost.has_value(); };
  scanner.onEntry = [&](const ODScanEntry& e) {
    if (e.result == SDO_TIMEOUT || e.result == SDO_DRIVER_ERROR) {
      lost = e;
      return;
    }
    if (!e.answered() && !aborts) return;
    lines << ODScanText::EntryLine(e, dmu.mNodeID, locale);
    ctx.result(ODScanText::EntryLine(e, dmu.mNodeID, stdoutLocale), EntryFields(e, dmu.mNodeID));
  };
  const QList<ODScanEntry> entries = scanner.Scan(*ranges);
  if (lost) {
    ctx.out().flush();
    const QString text =
        T(2408).arg(dmu.mNodeID).arg(CliMessage::Hex(lost->index, 4), CliMessage::Hex(lost->subindex, 2));
    throw CliFailure(
        text + QLatin1Char('\n') + DeviceErrorText(lost->result, lost->data, lost->canErr, dmu.mNodeID),
        lost->result, lost->result == SDO_DRIVER_ERROR ? lost->canErr : 0);
  }
  const QDateTime ended = QDateTime::currentDateTime();
  lines << ODScanText::EndLine(ended, locale);
  if (!json) ctx.out() << ODScanText::EndLine(ended, stdoutLocale) << '\n';
  ctx.out().flush();

  QString error;
  if (!outFile.isEmpty()) {
    if (!ODScanText::Write(outFile, lines, &error)) throw CliFailure(T(1683).arg(outFile, error));
    ctx.note(T(1684).arg(outFile));
  }
  if (!edsFile.isEmpty()) {
    EdsWriter::Info info;
    info.created = QDateTime::currentDateTime();
    info.nodeId = dmu.mNodeID;
    info.bitRateKbit = int(BitRateOfTiming(BitTimingOfIndex(ctx.options().bitrate)) / 1000);
    info.vendorName = VendorNameOfId;
    if (!EdsWriter::Write(edsFile, entries, info, &error)) throw CliFailure(T(1683).arg(edsFile, error));
    ctx.note(T(1685).arg(edsFile));
  }
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("odscan"),
    QStringLiteral(
        "odscan [--ranges LIST] [--aborts] [--out FILE] [--eds FILE]\n"
        "      reads every object of the ranges from --node: the scan text of the \"OD Scan\" page, one\n"
        "      line per entry that answered (with --aborts also per entry that failed); LIST is separated\n"
        "      by commas: 1xxx, 2xxx-5xxx, 6xxx, 7xxx-9xxx, Axxx, Bxxx-Fxxx (the page's check boxes), all\n"
        "      (default), or hexadecimal indices and ranges such as 1018 or 6000-61FF; FILE gets the scan\n"
        "      text (CR LF), --eds FILE an electronic data sheet (CiA 306) of what answered"),
    runODScan);

}  // namespace
