// sdo read INDEX SUB... | sdo write INDEX SUB VALUE... [--len L]: one or many objects in one run

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <bit>
#include <cmath>

#include "can/SdoErrorText.h"
#include "can/SdoValueText.h"
#include "canopen/ODScanText.h"
#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "cli/CliMessage.h"
#include "common/NumberText.h"
#include "common/TResourceHandler.h"

namespace {

// One object of the command line: its address and, for a write, the data to send.
struct SdoObject {
  uint16_t index = 0;
  uint8_t sub = 0;
  uint32_t data = 0;
};

// The words of --list FILE: one object a line, words separated by blanks; empty lines and lines starting
// with # are skipped. Only a regular file of at most 1 MB is read.
QStringList ListWords(const QString& file, int perLine) {
  const QFileInfo info(file);
  if (!info.isFile())
    throw CliUsageError(QStringLiteral("--list: ") + ResourceHandler.getResourceString(2405).arg(file));
  if (info.size() > (1 << 20))
    throw CliUsageError(QStringLiteral("--list: %1: ").arg(file) +
                        ResourceHandler.getResourceString(2406).arg(1 << 20));
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    throw CliUsageError(QStringLiteral("--list: %1: %2").arg(file, f.errorString()));
  QStringList words;
  int number = 0;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    ++number;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
    if (parts.size() != perLine)
      throw CliUsageError(ResourceHandler.getResourceString(2445).arg(file).arg(number).arg(perLine));
    words << parts;
  }
  if (words.isEmpty()) throw CliUsageError(ResourceHandler.getResourceString(2446).arg(file));
  return words;
}

// The data word of VALUE: a number (decimal or $hex) that fits in len bytes when len is given, or with
// asFloat the bits of the nearest 32-bit float.
uint32_t DataOf(const QString& text, uint8_t len, bool asFloat) {
  if (asFloat) {
    const std::optional<float> value = NumberText::FloatValue(text);
    if (!value) throw CliUsageError(ResourceHandler.getResourceString(1601));
    return std::bit_cast<uint32_t>(*value);
  }
  const qint64 value = ParseInteger(text, QStringLiteral("VALUE"), INT32_MIN, UINT32_MAX);
  if (len == 0) return uint32_t(value);
  // The value must fit in the bytes sent: unsigned, or signed in two's complement.
  const qint64 highest = (qint64{1} << (8 * len)) - 1;
  const qint64 lowest = -(qint64{1} << (8 * len - 1));
  if (value < lowest || value > highest)
    throw CliUsageError(
        ResourceHandler.getResourceString(2201).arg(text).arg(int(len)).arg(lowest).arg(highest));
  return uint32_t(value) & uint32_t(highest);
}

QJsonObject ReadFields(uint8_t node, const SdoObject& o) {
  const double asFloat = double(std::bit_cast<float>(o.data));
  return QJsonObject{{QStringLiteral("node"), node},
                     {QStringLiteral("index"), o.index},
                     {QStringLiteral("subindex"), o.sub},
                     {QStringLiteral("hex"), CliMessage::Hex(o.data, 8)},
                     {QStringLiteral("uint32"), qint64(o.data)},
                     {QStringLiteral("int32"), qint64(int32_t(o.data))},
                     {QStringLiteral("float"), std::isfinite(asFloat) ? QJsonValue(asFloat) : QJsonValue()},
                     {QStringLiteral("string"), ODScanText::CharacterText(o.data)}};
}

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
  // The objects: INDEX SUB pairs (VALUE triples for write) on the line, or one a line in --list FILE.
  const int perObject = write ? 3 : 2;
  const QString listFile = TakeOption(args, QStringLiteral("--list"));
  if (!listFile.isNull()) {
    RequireNoMoreArgs(args);
    args = ListWords(listFile, perObject);
  }
  if (args.isEmpty() || args.size() % perObject != 0)
    throw CliUsageError(
        QStringLiteral("wrong number of arguments: %1 takes %2")
            .arg(QStringLiteral("sdo ") + verb,
                 write ? QStringLiteral("INDEX SUB VALUE triples") : QStringLiteral("INDEX SUB pairs")));
  // Every object is checked before the first is sent.
  QList<SdoObject> objects;
  for (qsizetype i = 0; i < args.size(); i += perObject) {
    SdoObject o;
    o.index = uint16_t(ParseHex(args.at(i), QStringLiteral("INDEX"), 0, 0xFFFF));
    o.sub = uint8_t(ParseHex(args.at(i + 1), QStringLiteral("SUB"), 0, 0xFF));
    if (write) o.data = DataOf(args.at(i + 2), len, asFloat);
    objects << o;
  }

  tCANopenPEAK& master = ctx.master();
  const bool several = objects.size() > 1;
  int failed = 0;
  for (SdoObject& o : objects) {
    if (CliInterrupt::requested()) break;
    uint32_t canErr = 0;
    const uint8_t rc = master.RW_Object(write ? atWrite : atRead, o.index, o.sub, o.data, canErr, len);
    const QString address = QStringLiteral("%1 %2")
                                .arg(o.index, 4, 16, QLatin1Char('0'))
                                .arg(o.sub, 2, 16, QLatin1Char('0'))
                                .toUpper();
    if (rc != SDO_OK) {
      const CliFailure failure =
          CliFailure::Device(SdoErrorText(rc, o.data, canErr, master.mNodeID), rc, o.data, canErr);
      if (!several) throw failure;
      // One object failed: it is reported, the others are still read.
      ctx.out().flush();
      ++failed;
      CliMessage::printError(1, address + QStringLiteral(": ") + QString::fromUtf8(failure.what()),
                             failure.resultCode(), failure.code(),
                             QJsonObject{{QStringLiteral("node"), master.mNodeID},
                                         {QStringLiteral("index"), o.index},
                                         {QStringLiteral("subindex"), o.sub}});
      continue;
    }
    const QString hex = QStringLiteral("%1").arg(o.data, 8, 16, QLatin1Char('0')).toUpper();
    if (write) {
      ctx.result(several ? address + QStringLiteral(": ") + hex : hex,
                 QJsonObject{{QStringLiteral("node"), master.mNodeID},
                             {QStringLiteral("index"), o.index},
                             {QStringLiteral("subindex"), o.sub},
                             {QStringLiteral("hex"), CliMessage::Hex(o.data, 8)},
                             {QStringLiteral("ok"), true}});
      continue;
    }
    // Several objects: each block of value lines under its address.
    QString text = SdoValueLines(o.data).join(QLatin1Char('\n'));
    if (several) text = address + QLatin1Char('\n') + text + QLatin1Char('\n');
    ctx.result(text, ReadFields(master.mNodeID, o));
  }
  if (CliInterrupt::requested()) return CliInterrupt::exitCode();
  if (failed > 0) {
    ctx.out().flush();
    CliMessage::print(IPrompter::Kind::Error,
                      ResourceHandler.getResourceString(2447).arg(failed).arg(objects.size()));
    return 1;
  }
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("sdo"),
    QStringLiteral(
        "sdo read INDEX SUB [INDEX SUB...] | sdo read --list FILE\n"
        "                              INDEX and SUB hexadecimal; FILE: one pair a line; several\n"
        "                              objects: one result each, in order; a failed one is\n"
        "                              reported, the others still run; exit status 1 if any failed\n"
        "sdo write INDEX SUB VALUE [INDEX SUB VALUE...] [--len L] | sdo write --list FILE\n"
        "                              VALUE decimal or $hex; L 1..4; FILE: one triple a line;\n"
        "                              several objects as with sdo read\n"
        "sdo write INDEX SUB NUMBER... --float   the bits of the nearest 32-bit float"),
    runSdo);

}  // namespace
