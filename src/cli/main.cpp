// sendaro-cli: the service tool's functions for scripts, production lines and checks.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cstdio>

#include "can/PcanDriver.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace {

const char kGlobalUsage[] =
    "usage: sendaro-cli [--channel CHANNEL] [--hardware N] [--bitrate INDEX] [--timeout MS] [--node N] "
    "[--lang "
    "de|en] "
    "[--trace FILE] [--json] COMMAND ...";

void printUsage(FILE* to, const CliCommand* only = nullptr) {
  std::fprintf(to, "%s\n", kGlobalUsage);
  std::fprintf(to, "commands:\n");
  for (const CliCommand& c : CliCommandRegistrar::commands())
    if (!only || only == &c)
      for (const QString& line : c.usage.split(u'\n'))
        std::fprintf(to, "  %s\n", line.toLocal8Bit().constData());
}

int languageOf(const QString& lang) {
  if (lang == QLatin1String("de")) return 0;
  if (lang == QLatin1String("en")) return 1;
  throw CliUsageError(QStringLiteral("--lang must be de or en"));
}

// A failure on stderr: the text, or with --json one object with the exit code, the result code of the
// device access (null where there is none), the abort or driver code that goes with it, and the text.
void printError(bool json, int exitCode, const QString& text, int resultCode = -1, uint32_t code = 0) {
  if (!json) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return;
  }
  QJsonObject error{{QStringLiteral("exitCode"), exitCode}, {QStringLiteral("text"), text}};
  error.insert(QStringLiteral("resultCode"), resultCode >= 0 ? QJsonValue(resultCode) : QJsonValue());
  const QString hex =
      QStringLiteral("0x") + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
  if (resultCode == 1) error.insert(QStringLiteral("abortCode"), hex);
  if (resultCode == 2) error.insert(QStringLiteral("driverCode"), hex);
  std::fprintf(stderr, "%s\n", QJsonDocument(error).toJson(QJsonDocument::Compact).constData());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;

  const CliCommand* command = nullptr;
  // --json may stand anywhere on the line; it also decides how failures are written.
  const bool json = args.removeAll(QStringLiteral("--json")) > 0;
  try {
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
      printUsage(args.isEmpty() ? stderr : stdout);
      return args.isEmpty() ? 2 : 0;
    }
    CliGlobalOptions options;
    options.json = json;
    // Global options come before the command word.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
      const QString name = args.takeFirst();
      if (args.isEmpty()) throw CliUsageError(QStringLiteral("%1 needs a value").arg(name));
      const QString value = args.takeFirst();
      if (name == QLatin1String("--channel"))
        options.channel = value;
      else if (name == QLatin1String("--hardware"))
        options.hardware = uint8_t(ParseInteger(value, name, 0, 255));
      else if (name == QLatin1String("--bitrate")) {
        options.bitrate = uint8_t(ParseInteger(value, name, 0, 7));
        options.bitrateGiven = true;
      } else if (name == QLatin1String("--timeout"))
        options.timeout = uint16_t(ParseInteger(value, name, 1, 65535));
      else if (name == QLatin1String("--node"))
        options.node = uint8_t(ParseInteger(value, name, 1, 127));
      else if (name == QLatin1String("--lang"))
        options.language = languageOf(value);
      else if (name == QLatin1String("--trace"))
        options.trace = value;
      else
        throw CliUsageError(QStringLiteral("unknown option %1").arg(name));
      if (name == QLatin1String("--lang")) ResourceHandler.mLanguageId = options.language;
    }
    options.language = ResourceHandler.mLanguageId;
    if (args.isEmpty()) throw CliUsageError(QStringLiteral("no command given"));
    command = CliCommandRegistrar::find(args.first());
    if (!command) throw CliUsageError(QStringLiteral("unknown command \"%1\"").arg(args.first()));
    args.removeFirst();
    CliContext context(options);
    const int rc = command->run(context, args);
    context.out().flush();
    // A command that ended with a message box's error instead of an exception.
    if (rc != 0 && json) printError(true, rc, context.prompter().takeError());
    return rc;
  } catch (const CliUsageError& e) {
    const QString text = QStringLiteral("sendaro-cli: ") + QString::fromStdString(e.what());
    if (json) {
      printError(true, 2, text);
    } else {
      printError(false, 2, text);
      printUsage(stderr, command);
    }
    return 2;
  } catch (const CliFailure& e) {
    QString text = QString::fromUtf8(e.what());
    // A driver refusal: the library's words of what happened (the interface went down, ...).
    const QString detail =
        e.resultCode() == SDO_DRIVER_ERROR ? PcanDriver::process().lastErrorText() : QString();
    if (!detail.isEmpty() && !text.contains(detail)) text += QLatin1Char('\n') + detail;
    printError(json, 1, text, e.resultCode(), e.code());
    return 1;
  } catch (const eSendaro& e) {
    printError(json, 1, e.message());
    return 1;
  } catch (const std::exception& e) {
    printError(json, 1, QString::fromUtf8(e.what()));
    return 1;
  }
}
