// can send ID [BYTE...] | can status, j1939-service, lanter: the raw tools of the development page
// "Diverses" for scripts.

#include <QJsonArray>
#include <QJsonObject>

#include "can/CanFrameText.h"
#include "can/CanStatusText.h"
#include "can/SdoErrorText.h"
#include "can/SdoValueText.h"
#include "cli/CliCommand.h"
#include "cli/CliMessage.h"
#include "common/TResourceHandler.h"
#include "device/tDiversesPanel.h"
#include "eeprom/tCustomerTest.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// FRAME in the notation of cansend: 123#1122, 12345678#11.22, 123#R, 123#R4.
CanMsg FrameArgument(const QString& text) {
  const auto msg = CanFrameText::Parse(text);
  if (!msg) throw CliUsageError(T(2409).arg(QStringLiteral("FRAME"), text));
  return *msg;
}

// ID [BYTE...]: a standard data frame, the identifier and each byte hexadecimal.
CanMsg FrameOfBytes(const QStringList& args) {
  CanMsg msg;
  bool ok = false;
  msg.Id = args.at(0).toUInt(&ok, 16);
  if (!ok || msg.Id > 0x7FF || args.at(0).size() > 3)
    throw CliUsageError(T(2411).arg(QStringLiteral("ID"), args.at(0)));
  for (qsizetype i = 1; i < args.size(); ++i) {
    const uint byte = args.at(i).toUInt(&ok, 16);
    if (!ok || byte > 0xFF || args.at(i).size() > 2)
      throw CliUsageError(T(2410).arg(QStringLiteral("BYTE %1").arg(i), args.at(i)));
    msg.Data[msg.Len++] = uint8_t(byte);
  }
  return msg;
}

int runCan(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("can needs send or status"));
  const QString verb = args.takeFirst();
  if (verb == QLatin1String("status")) {
    RequireNoMoreArgs(args);
    ctx.openAdapter();
    const uint32_t code = ctx.master().Status();
    ctx.result(CanStatusText(code), QJsonObject{{QStringLiteral("status"), CliMessage::Hex(code, 8)},
                                                {QStringLiteral("text"), CanStatusText(code)}});
    return 0;
  }
  if (verb != QLatin1String("send"))
    throw CliUsageError(QStringLiteral("can needs send or status, not \"%1\"").arg(verb));
  if (args.isEmpty() || args.size() > 9)
    throw CliUsageError(QStringLiteral("can send needs FRAME, or ID and 0..8 bytes"));
  CanMsg msg = args.size() == 1 && args.first().contains(QLatin1Char('#')) ? FrameArgument(args.first())
                                                                           : FrameOfBytes(args);
  const uint32_t rc = ctx.master().WriteFrame(msg);
  if (rc != CAN_ERR_OK) throw CliFailure(tCANopenPEAK::DecodePEAKError(rc), SDO_DRIVER_ERROR, rc);
  ctx.result(tCANopenPEAK::DecodePEAKError(rc),
             QJsonObject{{QStringLiteral("ok"), true},
                         {QStringLiteral("frame"), QString::fromLatin1(CanFrameText::Format(msg))}});
  return 0;
}

int runJ1939(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ctx.dmu();
  const tSdoOutcome o = tDiversesPanel(dmu).SwitchJ1939ToServiceMode();
  if (!o.ok())
    throw CliFailure(SdoErrorText(o.result, o.data, o.canErr, dmu.mNodeID), o.result,
                     o.result == SDO_DRIVER_ERROR ? o.canErr : o.data);
  ctx.result(SdoValueLines(o.data).join(QLatin1Char('\n')),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("hex"), CliMessage::Hex(o.data, 8)},
                         {QStringLiteral("uint32"), qint64(o.data)}});
  return 0;
}

int runLanter(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ctx.dmu();
  const QStringList lines = tCustomerTest(dmu, ctx.prompter()).Run();
  const bool ok = lines.contains(ResourceHandler.getResourceString(1903));
  ctx.result(lines.join(QLatin1Char('\n')),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("ok"), ok},
                         {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
  if (ok) return 0;
  // The failure names the cells that are wrong (or could not be read), as the test's lines show them.
  QStringList reasons;
  const QString error = ctx.prompter().takeError();
  if (!error.isEmpty()) reasons << error;
  for (int i = 0; i < 3 && i < lines.size(); ++i)
    if (!lines.at(i).endsWith(QLatin1String("0xFD"))) reasons << lines.at(i);
  reasons << ResourceHandler.getResourceString(1904);
  throw CliFailure(reasons.join(QLatin1Char('\n')));
}

const CliCommandRegistrar regCan(
    QStringLiteral("can"),
    QStringLiteral("can send ID [BYTE...]         one standard frame, ID and bytes hex\n"
                   "can send FRAME                one frame in cansend's notation: 123#1122, 12345678#11.22\n"
                   "                              (29-bit), 123#R or 123#R4 (remote request)\n"
                   "can status                   the adapter status"),
    runCan);
const CliCommandRegistrar regJ1939(
    QStringLiteral("j1939-service"),
    QStringLiteral("j1939-service                 switches a J1939 device to its "
                   "CANopen service mode"),
    runJ1939);
const CliCommandRegistrar regLanter(
    QStringLiteral("lanter"),
    QStringLiteral("lanter                        the customer test \"Lanter\"; "
                   "exit status 1 when the cells are not set"),
    runLanter);

}  // namespace
