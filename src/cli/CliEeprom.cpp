// eeprom read [--ise] [--out FILE] | eeprom write FILE [--ise]: the EEPROM editor's passes and dump files

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "eeprom/EepromDumpFile.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/EepromImage.h"
#include "eeprom/EepromStruktur.h"
#include "eeprom/tEepromWriteList.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The lambda holds ctx by reference, so the returned output must not outlive the context. Only
// monitorLine is set here; runRead adds its own listingLine.
tEepromEditorOutput Output(CliContext& ctx) {
  tEepromEditorOutput out;
  out.monitorLine = [&ctx](const QString& line) { ctx.note(line); };
  return out;
}

// The text's placeholders take the cells that succeeded and then the total: 256 cells with 3
// failed fill in 253 and 256, and text 1816 with the 3 is appended. Without failures nothing is
// appended.
QString Summary(int textId, const tEepromPassResult& r) {
  QString s = T(textId).arg(r.cells - r.failed).arg(r.cells);
  if (r.failed) s += T(1816).arg(r.failed);
  return s;
}

int runRead(CliContext& ctx, QStringList args) {
  const bool ise = TakeFlag(args, QStringLiteral("--ise"));
  const QString outFile = TakeOption(args, QStringLiteral("--out"));
  RequireNoMoreArgs(args);
  // The arguments are checked before this point, so a mistyped command ends without touching the
  // device.
  tCANopenDMU& dmu = ConnectDevice(ctx);
  tEepromImage image;
  tEepromStruktur struktur;
  tEepromEditor editor(dmu, ctx.prompter(), image, struktur);
  tEepromEditorOutput out = Output(ctx);
  out.listingLine = [&ctx, &dmu](const QString& line) {
    // "CC<TAB>VALUE": the value as a number where it is one, and as the text shown.
    bool ok = false;
    // Skips the two cell digits and the tab: "1F<TAB>A0" becomes cell 31 and value 160. Text that
    // does not parse as hexadecimal leaves ok false, and the JSON value is then null while "text"
    // still carries it.
    const uint value = line.mid(3).toUInt(&ok, 16);
    ctx.result(line, QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                                 {QStringLiteral("cell"), line.left(2).toInt(nullptr, 16)},
                                 {QStringLiteral("value"), ok ? QJsonValue(qint64(value)) : QJsonValue()},
                                 {QStringLiteral("text"), line.mid(3)}});
  };
  tEepromPassResult r;
  try {
    r = editor.Read(ise, out);
  } catch (const eSendaro& e) {
    throw CliFailure(e.message());
  }
  // The dump file is written before r.failed is looked at, so a pass with failed cells still
  // leaves its file and the command fails afterwards. An exception from Read gets no file at all.
  if (!outFile.isEmpty()) {
    QString error;
    if (!EepromDumpFile::Write(outFile, image.Cells(), &error)) throw CliFailure(T(1821).arg(outFile, error));
    ctx.note(T(1817).arg(outFile));
  }
  if (r.failed) throw CliFailure::OfStep(Summary(1814, r), dmu);
  ctx.note(Summary(1814, r));
  return 0;
}

int runWrite(CliContext& ctx, QStringList args) {
  const bool ise = TakeFlag(args, QStringLiteral("--ise"));
  // The flag has to be taken out first, so that this count sees nothing but the file name.
  if (args.size() != 1) throw CliUsageError(QStringLiteral("eeprom write needs one FILE"));
  const QString path = args.takeFirst();
  // Regular files only, and no more than a dump file holds.
  QString error;
  const auto cells = EepromDumpFile::Load(path, &error);
  // Load tells two failures apart by the error text: with one, the reason is appended to text
  // 1808; without one, text 1809 stands alone. Both end the command before the device is
  // connected.
  if (!cells && !error.isEmpty()) throw CliFailure(T(1808) + QStringLiteral(": ") + error);
  if (!cells) throw CliFailure(T(1809));
  tCANopenDMU& dmu = ConnectDevice(ctx);
  tEepromImage image;
  image.SetCells(*cells);
  tEepromStruktur struktur;
  tEepromEditor editor(dmu, ctx.prompter(), image, struktur);
  tEepromPassResult r;
  try {
    r = editor.Write(ise, Output(ctx));
  } catch (const eSendaro& e) {
    throw CliFailure(e.message());
  }
  if (r.failed) throw CliFailure::OfStep(Summary(1815, r), dmu);
  // r.failed is 0 here because a partly failed pass has thrown above, so "written" and "cells"
  // carry the same number.
  ctx.result(Summary(1815, r), QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                                           {QStringLiteral("ok"), true},
                                           {QStringLiteral("written"), r.cells - r.failed},
                                           {QStringLiteral("cells"), r.cells}});
  return 0;
}

// The write list of the page "Diverses": ADR=DAT pairs, both hexadecimal bytes, TX-B family only.
int runWriteList(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("eeprom write-list needs ADR=DAT pairs"));
  QList<tEepromWriteRow> rows;
  // Each pair is split before the connect, so one malformed pair refuses the whole list and
  // nothing is written. "10=FF" passes; "10=", "=FF" and "1=2=3" do not. Both halves go on as the
  // text typed, without a check of their digits here.
  for (const QString& pair : args) {
    const QStringList parts = pair.split(QLatin1Char('='));
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
      throw CliUsageError(QStringLiteral("\"%1\" is not ADR=DAT").arg(pair));
    rows.append({parts.at(0), parts.at(1)});
  }
  tCANopenDMU& dmu = ConnectDevice(ctx);
  // The device type is known only after the connect, so this check cannot move up to the argument
  // checks; it must stay ahead of the write.
  if (!IsTXBFamily(dmu.DMUType())) throw CliFailure(T(1900));
  const QStringList errors = tEepromWriteList(dmu, ctx.prompter()).Write(rows);
  // An empty list means success; otherwise the messages become one failure, one per line.
  if (!errors.isEmpty()) throw CliFailure::OfStep(errors.join(QLatin1Char('\n')), dmu);
  ctx.jsonResult(QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                             {QStringLiteral("ok"), true},
                             {QStringLiteral("written"), int(rows.size())}});
  return 0;
}

int runEeprom(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("eeprom needs read, write or write-list"));
  // Taking the verb out leaves the handlers only their own arguments, which their checks for
  // surplus ones rely on.
  const QString verb = args.takeFirst();
  if (verb == QLatin1String("read")) return runRead(ctx, args);
  if (verb == QLatin1String("write")) return runWrite(ctx, args);
  if (verb == QLatin1String("write-list")) return runWriteList(ctx, args);
  throw CliUsageError(QStringLiteral("eeprom needs read, write or write-list, not \"%1\"").arg(verb));
}

// CliHelp takes this text apart: a line without a leading blank opens an entry, the first double
// blank ends its form, and indented lines continue the description. Changed spacing can therefore
// move words between form and description.
const CliCommandRegistrar reg(
    QStringLiteral("eeprom"),
    QStringLiteral(
        "eeprom read [--ise] [--out FILE]   the device EEPROM (ISE/flash with --ise), one line per\n"
        "                                  cell; FILE gets the 256-line dump file (.mch)\n"
        "eeprom write FILE [--ise]         writes a dump file's cells into the device\n"
        "eeprom write-list ADR=DAT...      writes single cells of a TX-B family device (hex bytes)"),
    runEeprom);

}  // namespace
