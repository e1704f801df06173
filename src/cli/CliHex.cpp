// hex FILE [--bin OUT] [--listing]

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"
#include "common/tFileAccess.h"
#include "firmware/ProgramMemory.h"

namespace {

int runHex(CliContext& ctx, QStringList args) {
  const QString bin = TakeOption(args, QStringLiteral("--bin"));
  const bool listing = TakeFlag(args, QStringLiteral("--listing"));
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("hex needs a file name"));
  const QString file = args.takeFirst();
  RequireNoMoreArgs(args);

  tProgramMemory memory;
  const tHexLoadResult result = memory.LoadHexFile(file);
  if (!result.ok) throw CliFailure(result.memoLines.join(QLatin1Char('\n')));

  if (!bin.isEmpty()) {
    // Written beside OUT and put in its place only when complete: a full disk or a file-size limit
    // leaves the old file as it was, never a cut-short image; a FIFO or a device is not replaced.
    const QByteArray image(reinterpret_cast<const char*>(memory.data()), qsizetype(tProgramMemory::cSize));
    QString error;
    if (!tFileAccess::WriteAtomically(bin, image, &error))
      throw CliFailure(ResourceHandler.getResourceString(1821).arg(bin, error));
  }
  if (listing) {
    // One result per listing line "AAAA BB".
    for (const QString& line : memory.Listing(result.listed))
      ctx.result(
          line,
          QJsonObject{{QStringLiteral("address"), line.section(QLatin1Char(' '), 0, 0).toInt(nullptr, 16)},
                      {QStringLiteral("byte"), line.section(QLatin1Char(' '), 1, 1).toInt(nullptr, 16)}});
  } else {
    const QString first = QStringLiteral("%1").arg(uint(memory[0]), 2, 16, QLatin1Char('0')).toUpper();
    QJsonObject fields{{QStringLiteral("file"), result.fileName},
                       {QStringLiteral("bytes"), qint64(result.listed)},
                       {QStringLiteral("firstByte"), int(memory[0])}};
    if (!bin.isEmpty()) fields.insert(QStringLiteral("bin"), bin);
    ctx.result(QStringLiteral("%1: %2 bytes in 0000..7FFF, first byte %3")
                   .arg(result.fileName)
                   .arg(result.listed)
                   .arg(first),
               fields);
  }
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("hex"),
    QStringLiteral("hex FILE [--bin OUT] [--listing]   read an Intel-HEX file; OUT gets "
                   "the 32768-byte program image, --listing prints it"),
    runHex);

}  // namespace
