// can send ID [BYTE...] | can status, j1939-service, lanter: the raw tools of the development page
// "Diverses" for scripts.

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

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

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsHex(const QString& text, qsizetype maxDigits) {
  return !text.isEmpty() && text.size() <= maxDigits && std::all_of(text.begin(), text.end(), IsHexDigit);
}

// The data bytes without cansend's optional dots: one dot may stand before each byte and after the last
// (11.22, .11, 11.); anything else stays, so that the frame's parser refuses it.
QString WithoutDots(const QString& data) {
  QString out;
  qsizetype i = 0;
  while (i < data.size()) {
    if (data.at(i) == u'.') ++i;
    if (i >= data.size()) break;
    if (i + 1 < data.size() && IsHexDigit(data.at(i)) && IsHexDigit(data.at(i + 1))) {
      out += data.mid(i, 2);
      i += 2;
      continue;
    }
    return data;  // not a byte: left as it is, for the parser to refuse
  }
  return out;
}

// FRAME in the notation of cansend: 123#1122, 12345678#11.22, 123#R, 123#R4.
CanMsg FrameArgument(const QString& text) {
  // ID##FLAGS DATA is a CAN FD frame, which neither the adapters nor the devices of this program carry.
  if (text.contains(QLatin1String("##"))) throw CliUsageError(T(2452).arg(QStringLiteral("FRAME"), text));
  const qsizetype hash = text.indexOf(u'#');
  const QString data = text.mid(hash + 1);
  const QString normal =
      data.startsWith(u'R', Qt::CaseInsensitive) ? text : text.left(hash + 1) + WithoutDots(data);
  const auto msg = CanFrameText::Parse(normal);
  if (!msg) throw CliUsageError(T(2409).arg(QStringLiteral("FRAME"), text));
  return *msg;
}

// ID [BYTE...]: a standard data frame, the identifier and each byte hexadecimal.
CanMsg FrameOfBytes(const QStringList& args) {
  CanMsg msg;
  bool ok = false;
  msg.Id = args.at(0).toUInt(&ok, 16);
  if (!ok || msg.Id > 0x7FF || !IsHex(args.at(0), 3))
    throw CliUsageError(T(2411).arg(QStringLiteral("ID"), args.at(0)));
  for (qsizetype i = 1; i < args.size(); ++i) {
    const uint byte = args.at(i).toUInt(&ok, 16);
    if (!ok || byte > 0xFF || !IsHex(args.at(i), 2))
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
                         {QStringLiteral("ok"), true},  // the service key was sent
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
  throw CliFailure::OfStep(reasons.join(QLatin1Char('\n')), dmu);
}

const CliCommandRegistrar regCan(
    QStringLiteral("can"),
    QStringLiteral(
        "can send ID [BYTE...]         one standard frame, ID and bytes hex\n"
        "can send FRAME                one frame in cansend's notation: 123#1122, 12345678#11.22\n"
        "                              (29-bit), 123#.11.22. (dots as cansend's), 123#R or 123#R4\n"
        "                              (remote request); CAN FD (123##1...) is not supported\n"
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
