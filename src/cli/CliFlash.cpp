// flash FILE: the firmware update of the tab against --node; result lines on stdout, progress on stderr.

#include <QDateTime>
#include <QJsonObject>

#include "cli/CliCommand.h"
#include "cli/CliMessage.h"
#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/ProgramMemory.h"

namespace {

int runFlash(CliContext& ctx, QStringList args) {
  if (args.size() != 1) throw CliUsageError(QStringLiteral("flash needs one file name"));
  ctx.openAdapter();

  // The device object is set up by hand from the options; unlike the other device commands, this
  // one does not go through ConnectDevice.
  tCANopenDMU dmu;
  dmu.mNodeID = ctx.options().node;
  dmu.mTimeout = ctx.options().timeout;
  dmu.mBitrate = ctx.options().bitrate;
  tProgramMemory memory;

  QString lastLine;
  // Starting at -10 makes the first step differ from the tens digit 0, so even 3 percent is
  // printed. passes is 0 while writing and higher while verifying.
  int lastPercent = -10, passes = 0;
  tBootloaderOutput output;
  output.memoLine = [&](const QString& text) {
    lastLine = text.mid(1);  // the blank that follows the time stamp in the memo
    ctx.result(lastLine,
               QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                           {QStringLiteral("time"), CliMessage::Time(std::chrono::system_clock::now())},
                           {QStringLiteral("text"), lastLine}});
  };
  output.progress = [&](int lo, int hi, int pos) {
    // A position at the lower bound starts a pass. The previous one counts as finished only if it
    // printed something, so repeated start calls do not turn "write" into "verify" early.
    if (pos == lo) {
      if (lastPercent >= 0) ++passes;
      lastPercent = -10;
      return;
    }
    // The return above also keeps an empty range from dividing by zero. With lo 0 and hi 32768,
    // position 5000 gives 15 and is printed; position 6000 gives 18, the same tens digit, and is
    // not.
    const int percent = int(qint64(pos - lo) * 100 / (hi - lo));
    if (percent / 10 == lastPercent / 10) return;
    lastPercent = percent;
    if (ctx.options().json)
      ctx.err() << QStringLiteral("{\"progress\":\"%1\",\"percent\":%2}\n")
                       .arg(QLatin1String(passes == 0 ? "write" : "verify"))
                       .arg(percent);
    else
      ctx.err() << (passes == 0 ? "write " : "verify ") << percent << "%\n";
    ctx.err().flush();
  };

  // Must come before btnLoadHexFileClick, which is not handed a file name itself.
  ctx.prompter().setOpenFile(args.first());
  tFirmwareUpdate update(dmu, memory, ctx.prompter(), output);
  if (!update.btnLoadHexFileClick()) {
    if (!ctx.options().json) return 1;  // the reason is on stdout and stderr already
    // The refusal that was shown as a message: text 1004 and why.
    const QString error = ctx.prompter().takeError();
    // Under --json the reason is looked for in order: the prompter's error, then the load error,
    // then the missing-mark text.
    if (!error.isEmpty()) throw CliFailure(error);
    const QString reason = update.LoadError().isEmpty() ? update.MarkMissingText() : update.LoadError();
    throw CliFailure(ResourceHandler.getResourceString(1004) + QLatin1Char('\n') + reason);
  }
  switch (update.btnProgrammierenClick()) {
    case tFlowResult::Done:
      ctx.jsonResult(QJsonObject{{QStringLiteral("node"), dmu.mNodeID}, {QStringLiteral("ok"), true}});
      return 0;
    case tFlowResult::NotEntered:
    case tFlowResult::ProgrammingFailed:
    case tFlowResult::DisableFailed:
      return 1;  // shown by the prompter
    default:
      // The other results have no message of their own here, so the last memo line serves as the
      // error.
      throw CliFailure(lastLine);
  }
}

const CliCommandRegistrar reg(
    QStringLiteral("flash"),
    QStringLiteral("flash FILE                  the firmware update of --node: enter the "
                   "bootloader, program, verify, clear the bootloader flag"),
    runFlash);

}  // namespace
