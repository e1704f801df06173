// lss identity | lss global operation|configuration | lss selective VENDOR PRODUCT REVISION SERIAL

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "canopen/LssMaster.h"
#include "canopen/LssTexts.h"
#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"
#include "device/DeviceErrorText.h"

namespace {

// The captions of the identity fields of the development page "LSS" and their JSON names.
constexpr const char* kCaptions[] = {"Vendor ID", "Product Code", "Revision Number", "Serial Number"};
// Shares its index with kCaptions and with the words ReadIdentity returns, so entry i of all three
// must mean the same field: a new order in one needs the same order in the others.
constexpr const char* kFields[] = {"vendorId", "productCode", "revisionNumber", "serialNumber"};

// Reads all four fields before judging any, so one refused field does not hide the others: what
// was read goes out as a result first, and only then does the exception report the failures.
int runIdentity(CliContext& ctx, const QStringList& args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ctx.dmu();
  const auto words = LssMaster(dmu).ReadIdentity();
  QStringList lines, failures;
  QJsonObject fields{{QStringLiteral("node"), dmu.mNodeID}};
  int firstFailed = -1;
  for (int i = 0; i < 4; ++i) {
    const auto& w = words[i];
    if (w.result == SDO_OK) {
      lines << QStringLiteral("%1: %2").arg(QLatin1String(kCaptions[i])).arg(w.value);
      fields.insert(QLatin1String(kFields[i]), qint64(w.value));
      continue;
    }
    // A failed field stays in the object as null, so a script finds the same four keys whatever
    // the device answered.
    fields.insert(QLatin1String(kFields[i]), QJsonValue());
    const QString text = DeviceErrorText(w.result, w.value, w.canErr, dmu.mNodeID);
    // Equal texts are kept once: if all four reads fail with the same text, the message has one
    // line instead of four.
    if (!failures.contains(text)) failures << text;
    if (firstFailed < 0) firstFailed = i;
  }
  // With nothing read, text mode prints no result at all, while JSON mode still gets the object
  // with its nulls.
  if (!lines.isEmpty() || ctx.options().json) ctx.result(lines.join(QLatin1Char('\n')), fields);
  if (firstFailed >= 0) {
    const auto& w = words[firstFailed];
    // The message joins every distinct failure, but the codes are those of the first failed field
    // alone: the driver's code after a driver error, otherwise the word's value, which holds the
    // abort code after an abort.
    throw CliFailure(failures.join(QLatin1Char('\n')), w.result,
                     w.result == SDO_DRIVER_ERROR ? w.canErr : w.value);
  }
  return 0;
}

int runGlobal(CliContext& ctx, const QStringList& args) {
  // Both argument checks come before ctx.dmu(), so a mistyped mode ends as a usage error without a
  // device object being asked for.
  if (args.size() != 1) throw CliUsageError(QStringLiteral("lss global needs operation or configuration"));
  const QString mode = args.first();
  if (mode != QLatin1String("operation") && mode != QLatin1String("configuration"))
    throw CliUsageError(QStringLiteral("lss global needs operation or configuration, not \"%1\"").arg(mode));
  tCANopenDMU& dmu = ctx.dmu();
  const uint32_t rc = LssMaster(dmu).SwitchModeGlobal(
      mode == QLatin1String("operation") ? LssMaster::lmOperation : LssMaster::lmConfiguration);
  // LSS defines no reply to the global switch, so a failed transmission is the only failure that
  // can show here; success does not prove that a node changed its mode.
  if (rc != CAN_ERR_OK)
    throw CliFailure(ResourceHandler.getResourceString(LssTexts::kCanWrite) + QLatin1Char('\n') +
                         tCANopenPEAK::DecodePEAKError(rc),
                     SDO_DRIVER_ERROR, rc);
  // Node 0 rather than the one of --node, because the global switch addresses every node on the
  // bus.
  ctx.jsonResult(QJsonObject{{QStringLiteral("node"), 0},
                             {QStringLiteral("ok"), true},
                             {QStringLiteral("lss"), QStringLiteral("global")},
                             {QStringLiteral("mode"), mode}});
  return 0;
}

int runSelective(CliContext& ctx, const QStringList& args) {
  if (args.size() != 4)
    throw CliUsageError(QStringLiteral("lss selective needs VENDOR PRODUCT REVISION SERIAL"));
  LssMaster::tIdentity identity{};
  const char* names[] = {"VENDOR", "PRODUCT", "REVISION", "SERIAL"};
  // The arguments fill the identity in command-line order, vendor first. The upper bound keeps the
  // cast to uint32_t lossless: 4294967295 is accepted, 4294967296 is out of range.
  for (int i = 0; i < 4; ++i)
    identity[i] = uint32_t(ParseInteger(args.at(i), QLatin1String(names[i]), 0, 0xFFFFFFFFll));
  tCANopenDMU& dmu = ctx.dmu();
  const LssSelectiveResult result = LssMaster(dmu).SwitchModeSelective(identity);
  // A negative failedRequest means that no request failed to go out. This case is handled first,
  // since the answers say nothing useful once the request sequence is broken.
  if (result.failedRequest >= 0)
    throw CliFailure(result.FailureText() + QLatin1Char('\n') + tCANopenPEAK::DecodePEAKError(result.canErr),
                     SDO_DRIVER_ERROR, result.canErr);
  // The wrong answers as the page reports them, the ones named singly with their frame.
  const QStringList reports = result.ForeignReports();
  IPrompter& prompter = ctx.prompter();
  for (int i = 0; i < reports.size(); ++i) {
    // Report i belongs to foreignFrames[i] only among the first kSingleReports; later reports are
    // printed without a frame. The size check keeps the index inside the list when fewer frames
    // are there.
    const bool single = i < LssSelectiveResult::kSingleReports && size_t(i) < result.foreignFrames.size();
    prompter.message(IPrompter::Kind::Warning,
                     single ? reports.at(i) + QLatin1Char(' ') +
                                  LssSelectiveResult::FrameText(result.foreignFrames[size_t(i)])
                            : reports.at(i));
  }
  // Thrown only after the warnings, so that answers from other nodes are shown even when the
  // expected one did not come.
  if (!result.answered) throw CliFailure(result.FailureText(), SDO_TIMEOUT);
  QJsonArray frames;
  for (const CanMsg& m : result.foreignFrames) frames.append(LssSelectiveResult::FrameText(m));
  ctx.result(ResourceHandler.getResourceString(LssTexts::kSelectiveAnswered),
             QJsonObject{{QStringLiteral("node"), ctx.options().node},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("lss"), QStringLiteral("selective")},
                         {QStringLiteral("wrongAnswers"), qint64(result.foreignCount)},
                         {QStringLiteral("wrongFrames"), frames}});
  return 0;
}

int runLss(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("lss needs identity, global or selective"));
  // Removes the verb, so that the handlers count only their own arguments; args is a by-value copy
  // for this purpose.
  const QString verb = args.takeFirst();
  if (verb == QLatin1String("identity")) return runIdentity(ctx, args);
  if (verb == QLatin1String("global")) return runGlobal(ctx, args);
  if (verb == QLatin1String("selective")) return runSelective(ctx, args);
  throw CliUsageError(QStringLiteral("lss needs identity, global or selective, not \"%1\"").arg(verb));
}

const CliCommandRegistrar reg(
    QStringLiteral("lss"),
    QStringLiteral(
        "lss identity                  reads 0x1018/1..4 of --node\n"
        "lss global operation|configuration   LSS switch mode global\n"
        "lss selective VENDOR PRODUCT REVISION SERIAL   LSS switch mode selective (decimal or $hex)"),
    runLss);

}  // namespace
