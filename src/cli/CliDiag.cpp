// diag --out FILE: the diagnosis file of the Help menu

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "eeprom/DiagnosisFile.h"

namespace {

int runDiag(CliContext& ctx, QStringList args) {
  const QString outFile = TakeOption(args, QStringLiteral("--out"));
  RequireNoMoreArgs(args);
  // Checked before the connect, so a missing file name is reported without any bus traffic.
  if (outFile.isEmpty()) throw CliUsageError(QStringLiteral("diag needs --out FILE"));
  tCANopenDMU& dmu = ConnectDevice(ctx);
  QStringList lines;
  // An eSendaro from collecting the lines is turned into a CliFailure, keeping its message, so
  // that it ends the command like other device failures. No file has been written at this point.
  try {
    lines = DiagnosisFile::Lines(dmu, ctx.prompter());
  } catch (const eSendaro& e) {
    throw CliFailure(e.message());
  }
  QString error;
  // Write gets the complete list, so a failure here concerns the file alone; the message names the
  // file and the reason.
  if (!DiagnosisFile::Write(outFile, lines, &error))
    throw CliFailure(ResourceHandler.getResourceString(1821).arg(outFile, error));
  ctx.result(ResourceHandler.getResourceString(1820).arg(outFile),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("file"), outFile},
                         {QStringLiteral("lines"), lines.size()}});
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("diag"),
    QStringLiteral("diag --out FILE               writes the diagnosis file of --node"), runDiag);

}  // namespace
