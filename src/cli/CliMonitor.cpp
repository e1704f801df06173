// monitor [--decode] [--filter ID:MASK,...] [--count N] [--duration S]: a live listing of the bus in the
// candump log format, or decoded as the monitor pane shows it.

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <thread>

#include "can/BusTrace.h"
#include "can/CanFrameDecoder.h"
#include "can/CanFrameText.h"
#include "can/PcanDriver.h"
#include "cli/CliCommand.h"
#include "cli/CliFrameFilter.h"
#include "cli/CliInterrupt.h"
#include "cli/CliMessage.h"
#include "cli/CliMonitorTap.h"
#include "common/TResourceHandler.h"

namespace {

using clock = std::chrono::steady_clock;

// Keeps the bus read for up to pFor, so that the frames on it pass the driver's taps. The command line reads
// the adapter on its own thread; where a bus thread reads all the time, this only waits.
// The bus thread reads the bus all the time and hands every frame to the tap: the command only waits.
void KeepBusRead(std::chrono::milliseconds pFor) {
  std::this_thread::sleep_for(pFor);
}

QJsonObject FrameFields(const CliMonitorTap::Frame& f) {
  return QJsonObject{{QStringLiteral("time"), CliMessage::Time(f.when)},
                     {QStringLiteral("frame"), QString::fromLatin1(CanFrameText::Format(f.msg))},
                     {QStringLiteral("id"), qint64(f.msg.Id)},
                     {QStringLiteral("extended"), bool(f.msg.MsgType & MSGTYPE_EXTENDED)},
                     {QStringLiteral("remote"), bool(f.msg.MsgType & MSGTYPE_RTR)},
                     {QStringLiteral("direction"), QLatin1String(f.transmitted ? "T" : "R")},
                     {QStringLiteral("text"), CanFrameDecoder::Describe(f.msg)}};
}

int runMonitor(CliContext& ctx, QStringList args) {
  const bool decode = TakeFlag(args, QStringLiteral("--decode"));
  const QString filterText = TakeOption(args, QStringLiteral("--filter"));
  const QList<CliFrameFilter> filters =
      filterText.isNull() ? QList<CliFrameFilter>() : CliFrameFilter::ParseList(filterText);
  const auto shown = [&filters](const CanMsg& msg) {
    return filters.isEmpty() || std::any_of(filters.begin(), filters.end(),
                                            [&msg](const CliFrameFilter& f) { return f.passes(msg); });
  };
  const QString countText = TakeOption(args, QStringLiteral("--count"));
  const QString durationText = TakeOption(args, QStringLiteral("--duration"));
  RequireNoMoreArgs(args);
  const qint64 count =
      countText.isNull() ? 0 : ParseInteger(countText, QStringLiteral("--count"), 1, 1LL << 40);
  double seconds = 0.0;
  if (!durationText.isNull()) {
    bool ok = false;
    seconds = QLocale::c().toDouble(durationText, &ok);
    if (!ok || !(seconds > 0.0) || seconds > 1e7)
      throw CliUsageError(
          QStringLiteral("--duration: \"%1\" is not a number of seconds above 0").arg(durationText));
  }

  ctx.openAdapter();
  const QByteArray iface = BusTrace::InterfaceName(ctx.options().channel).toUtf8();
  CliMonitorTap tap;
  PcanDriver& driver = PcanDriver::process();
  driver.addTap(&tap);
  CliInterrupt::setPolled(true);
  const auto end =
      clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  qint64 listed = 0;
  while (!CliInterrupt::requested() && (count == 0 || listed < count) &&
         (seconds == 0.0 || clock::now() < end)) {
    KeepBusRead(std::chrono::milliseconds(50));
    qint64 dropped = 0;
    for (const CliMonitorTap::Frame& f : tap.take(dropped)) {
      if (count != 0 && listed >= count) break;
      if (!shown(f.msg)) continue;
      ++listed;
      const QString line =
          decode ? CanFrameDecoder::MonitorLine(f.msg, f.transmitted, f.when)
                 : QString::fromLatin1(BusTrace::CandumpLine(f.msg, iface, f.when, f.transmitted));
      ctx.result(line, FrameFields(f));
    }
    if (dropped > 0) ctx.note(ResourceHandler.getResourceString(2169).arg(dropped));
  }
  driver.removeTap(&tap);
  return CliInterrupt::exitCode();
}

const CliCommandRegistrar reg(
    QStringLiteral("monitor"),
    QStringLiteral(
        "monitor [--decode] [--filter ID:MASK[,...]] [--count N] [--duration S]\n"
        "                              lists the frames on the bus as they pass (candump log\n"
        "                              format; --decode: described as the monitor pane does) until\n"
        "                              N frames, S seconds or Ctrl-C (exit status 130); --filter as\n"
        "                              candump's (hex; ID~MASK inverted; any filter passes a frame)"),
    runMonitor);

}  // namespace
