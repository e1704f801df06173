// sdo read INDEX SUB | sdo write INDEX SUB VALUE [--len L]

#include <QJsonObject>
#include <bit>
#include <cmath>

#include "can/SdoErrorText.h"
#include "can/SdoValueText.h"
#include "cli/CliCommand.h"
#include "cli/CliMessage.h"
#include "common/NumberText.h"
#include "common/TResourceHandler.h"

namespace {

int runSdo(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("sdo needs read or write"));
  const QString verb = args.takeFirst();
  if (verb != QLatin1String("read") && verb != QLatin1String("write"))
    throw CliUsageError(QStringLiteral("sdo needs read or write, not \"%1\"").arg(verb));
  const bool write = verb == QLatin1String("write");
  // --len gives the size of a size-indicated download: 1..4 bytes. Without it the download does not
  // indicate its size.
  const QString lenText = write ? TakeOption(args, QStringLiteral("--len")) : QString();
  const uint8_t len = lenText.isNull() ? 0 : uint8_t(ParseInteger(lenText, QStringLiteral("--len"), 1, 4));
  // --float: VALUE is a decimal number sent as the bit pattern of the nearest 32-bit float.
  const bool asFloat = write && TakeFlag(args, QStringLiteral("--float"));
  if (asFloat && len > 0) throw CliUsageError(QStringLiteral("--float and --len do not go together"));
  if (args.size() != (write ? 3 : 2)) throw CliUsageError(QStringLiteral("wrong number of arguments"));
  const uint16_t index = uint16_t(ParseHex(args.at(0), QStringLiteral("INDEX"), 0, 0xFFFF));
  const uint8_t sub = uint8_t(ParseHex(args.at(1), QStringLiteral("SUB"), 0, 0xFF));
  uint32_t data = 0;
  if (asFloat) {
    const std::optional<float> value = NumberText::FloatValue(args.at(2));
    if (!value) throw CliUsageError(ResourceHandler.getResourceString(1601));
    data = std::bit_cast<uint32_t>(*value);
  } else if (write) {
    const qint64 value = ParseInteger(args.at(2), QStringLiteral("VALUE"), INT32_MIN, UINT32_MAX);
    if (len > 0) {
      // The value must fit in the bytes sent: unsigned, or signed in two's complement.
      const qint64 highest = (qint64{1} << (8 * len)) - 1;
      const qint64 lowest = -(qint64{1} << (8 * len - 1));
      if (value < lowest || value > highest)
        throw CliUsageError(
            ResourceHandler.getResourceString(2201).arg(args.at(2)).arg(int(len)).arg(lowest).arg(highest));
      data = uint32_t(value) & uint32_t(highest);
    } else {
      data = uint32_t(value);
    }
  }

  tCANopenPEAK& master = ctx.master();
  uint32_t canErr = 0;
  const uint8_t rc = master.RW_Object(write ? atWrite : atRead, index, sub, data, canErr, len);
  if (rc != SDO_OK)
    throw CliFailure(SdoErrorText(rc, data, canErr, master.mNodeID), rc,
                     rc == SDO_DRIVER_ERROR ? canErr : data);
  const QString hex = QStringLiteral("%1").arg(data, 8, 16, QLatin1Char('0')).toUpper();
  QJsonObject fields{{QStringLiteral("node"), master.mNodeID},
                     {QStringLiteral("index"), index},
                     {QStringLiteral("subindex"), sub},
                     {QStringLiteral("hex"), CliMessage::Hex(data, 8)}};
  if (write) {
    fields.insert(QStringLiteral("ok"), true);
    ctx.result(hex, fields);
    return 0;
  }
  const QStringList lines = SdoValueLines(data);
  fields.insert(QStringLiteral("uint32"), qint64(data));
  fields.insert(QStringLiteral("int32"), qint64(int32_t(data)));
  const double asFloatValue = double(std::bit_cast<float>(data));
  fields.insert(QStringLiteral("float"),
                std::isfinite(asFloatValue) ? QJsonValue(asFloatValue) : QJsonValue());
  fields.insert(QStringLiteral("string"), lines.last().mid(lines.last().indexOf(QLatin1Char(':')) + 2));
  ctx.result(lines.join(QLatin1Char('\n')), fields);
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("sdo"),
    QStringLiteral("sdo read INDEX SUB            INDEX and SUB hexadecimal\n"
                   "sdo write INDEX SUB VALUE [--len L]   VALUE decimal or $hex; L 1..4\n"
                   "sdo write INDEX SUB NUMBER --float   the bits of the nearest 32-bit float"),
    runSdo);

}  // namespace
