// sendaro-cli: the service tool's functions for scripts, production lines and checks.

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHelp.h"
#include "cli/CliInterrupt.h"
#include "cli/CliMessage.h"
#include "common/QtCanLogging.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace {

// Runs the command; a failure of the bus trace fails a run that went well otherwise.
int Run(const CliCommand& command, const CliArguments& line) {
  CliContext context(line.options);
  int rc = 0;
  try {
    rc = command.run(context, line.arguments);
    context.out().flush();
    // A command that ended with a message box's error instead of an exception.
    if (rc != 0 && rc < 128 && CliMessage::json()) {
      const QString error = context.prompter().takeError();
      if (!error.isEmpty()) CliMessage::printError(rc, error);
    }
  } catch (...) {
    context.out().flush();
    context.finishTrace();
    throw;
  }
  const QString traceError = context.finishTrace();
  if (!traceError.isEmpty()) {
    CliMessage::printError(1, traceError);
    if (rc == 0) rc = 1;
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SilenceQtCanLogging();
  ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;
  CliInterrupt::install();
  const QStringList all = app.arguments().mid(1);
  CliMessage::setJson(all.mid(0, all.indexOf(QStringLiteral("--"))).contains(QStringLiteral("--json")));
  CliMessage::installQtMessageHandler();

  const CliCommand* command = nullptr;
  try {
    const CliArguments line(all);
    if (line.version) {
      CliHelp::printVersion();
      return 0;
    }
    if (line.command.isEmpty()) {
      if (line.help) {
        CliHelp::print(stdout);
        return 0;
      }
      // Without a command: the whole help for people, one error object under --json.
      if (!CliMessage::json()) {
        CliHelp::print(stderr);
        return 2;
      }
      throw CliUsageError(ResourceHandler.getResourceString(2444).arg(CliHelp::usage()));
    }
    command = CliCommandRegistrar::find(line.command);
    if (!command) throw CliUsageError(QStringLiteral("unknown command \"%1\"").arg(line.command));
    if (line.help) {
      CliHelp::print(stdout, command);
      return 0;
    }
    if (line.options.node == 0 && command->name != QLatin1String("nmt"))
      throw CliUsageError(ResourceHandler.getResourceString(2403));
    return Run(*command, line);
  } catch (const CliUsageError& e) {
    CliMessage::printError(2, QStringLiteral("sendaro-cli: ") + QString::fromStdString(e.what()));
    if (!CliMessage::json()) {
      if (command)
        CliHelp::print(stderr, command);
      else
        CliHelp::printUsage(stderr);
    }
    return 2;
  } catch (const CliFailure& e) {
    QString text = QString::fromUtf8(e.what());
    // A driver refusal: the library's words of what happened (the interface went down, ...).
    const QString detail =
        e.resultCode() == SDO_DRIVER_ERROR ? PcanDriver::process().lastErrorText() : QString();
    if (!detail.isEmpty() && !text.contains(detail)) text += QLatin1Char('\n') + detail;
    CliMessage::printError(1, text, e.resultCode(), e.code());
    return 1;
  } catch (const eSendaro& e) {
    CliMessage::printError(1, e.message());
    return 1;
  } catch (const std::exception& e) {
    CliMessage::printError(1, QString::fromUtf8(e.what()));
    return 1;
  }
}
