// sim serve [--channel virtualcan:can0] [--devices DEVICES]

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "can/tCANopenPEAK.h"
#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "sim/SimBusServer.h"
#include "sim/SimControl.h"
#include "sim/SimControlLineReader.h"
#include "sim/Simulation.h"

namespace {

int runSimServe(CliContext& ctx, QStringList args) {
  if (args.isEmpty() || args.takeFirst() != QLatin1String("serve"))
    throw CliUsageError(QStringLiteral("sim needs serve"));
  QString channel = TakeOption(args, QStringLiteral("--channel"), QString());
  // Without its own --channel: a Qt CAN channel given by the global --channel, else virtualcan:can0 (never
  // the settings file's channel, which names the bus of a real adapter).
  if (channel.isEmpty()) {
    const CliGlobalOptions& global = ctx.options();
    const bool given = global.channelSource == CliGlobalOptions::ChannelSource::Option &&
                       !global.channel.startsWith(QLatin1String("sim"));
    channel = given ? global.channel : QStringLiteral("virtualcan:can0");
  }
  const QString devices = TakeOption(args, QStringLiteral("--devices"));
  RequireNoMoreArgs(args);
  const qsizetype colon = channel.indexOf(u':');
  if (colon <= 0 || channel.startsWith(QLatin1String("sim")))
    throw CliUsageError(QStringLiteral("sim serve needs a Qt CAN channel such as virtualcan:can0"));

  sim::Simulation& simulation = sim::Simulation::instance();
  try {
    simulation.configure(devices);
  } catch (const std::invalid_argument& e) {
    throw CliUsageError(QString::fromStdString(e.what()));
  }
  // Without --bitrate, the rate the interface runs at.
  sim::SimBusServer server(
      channel.left(colon), channel.mid(colon + 1),
      ctx.options().bitrateGiven ? BitRateOfTiming(BitTimingOfIndex(ctx.options().bitrate)) : 0);
  // --trace records the served bus: the frames the server takes from it and those its devices send.
  if (ctx.trace().recording()) {
    BusTrace& trace = ctx.trace();
    trace.setInterfaceName(BusTrace::InterfaceName(channel));
    server.onFrame = [&trace](const CanMsg& msg, bool transmitted) {
      trace.frame(msg, transmitted, std::chrono::system_clock::now());
    };
  }
  if (!server.start())
    throw CliFailure(QStringLiteral("Cannot serve on %1: %2").arg(channel, server.errorString()));
  ctx.note(QStringLiteral("serving %1 on %2 at %3 bit/s")
               .arg(simulation.devicesText(), channel)
               .arg(server.bitRate()));

  // Control lines on stdin, one per line (see SimControl); "quit" stops the server, end of input leaves
  // it serving until it is killed.
  sim::SimControlLineReader reader;
  // The answer line of each control line (with --json an object {"answer": ...}).
  auto answer = [&ctx](const QString& text) {
    ctx.result(text, QJsonObject{{QStringLiteral("answer"), text}});
  };
  auto run = [&](const QList<sim::SimControlLineReader::Line>& lines) {
    for (const auto& line : lines) {
      if (line.tooLong) {
        answer(QStringLiteral("error: control line longer than %1 bytes")
                   .arg(sim::SimControlLineReader::kMaxLine));
        continue;
      }
      if (line.text.trimmed().isEmpty()) continue;
      if (line.text.trimmed() == QLatin1String("quit")) {
        QCoreApplication::quit();
        return false;
      }
      answer(sim::RunSimControl(simulation, line.text));
      server.schedulePump();  // a fault or a reset may need the bus looked at
    }
    return true;
  };
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      run(reader.finish());
      return;
    }
    if (!run(reader.feed(QByteArrayView(buf, qsizetype(n))))) input.setEnabled(false);
  });
  // SIGINT and SIGTERM end the server as "quit" does, so that the trace is complete.
  CliInterrupt::setPolled(true);
  QTimer interrupted;
  QObject::connect(&interrupted, &QTimer::timeout, [] {
    if (CliInterrupt::requested()) QCoreApplication::quit();
  });
  interrupted.start(50);
  const int rc = QCoreApplication::exec();
  return CliInterrupt::requested() ? CliInterrupt::exitCode() : rc;
}

const CliCommandRegistrar reg(
    QStringLiteral("sim"),
    QStringLiteral("sim serve [--channel virtualcan:can0] [--devices DEVICES] [--trace FILE]\n"
                   "      control lines on stdin: list, reset NODE, fault NODE OPTION|none,\n"
                   "      pressure NODE BAR, temperature NODE DEGREES, state NODE, quit"),
    runSimServe);

}  // namespace
