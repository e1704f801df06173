// sendaro-cli: the service tool's functions for scripts, production lines and checks.

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;

  const CliCommand* command = nullptr;
  try {
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
      printUsage(args.isEmpty() ? stderr : stdout);
      return args.isEmpty() ? 2 : 0;
    }
    CliGlobalOptions options;
    // Global options come before the command word.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
      const QString name = args.takeFirst();
      if (name == QLatin1String("--json")) {
        options.json = true;
        continue;
      }
      if (args.isEmpty()) throw CliUsageError(QStringLiteral("%1 needs a value").arg(name));
      const QString value = args.takeFirst();
      if (name == QLatin1String("--channel"))
        options.channel = value;
      else if (name == QLatin1String("--hardware"))
        options.hardware = uint8_t(ParseInteger(value, name, 0, 255));
      else if (name == QLatin1String("--bitrate"))
        options.bitrate = uint8_t(ParseInteger(value, name, 0, 7));
      else if (name == QLatin1String("--timeout"))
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
    return rc;
  } catch (const CliUsageError& e) {
    std::fprintf(stderr, "sendaro-cli: %s\n", e.what());
    printUsage(stderr, command);
    return 2;
  } catch (const CliFailure& e) {
    std::fprintf(stderr, "%s\n", QString::fromUtf8(e.what()).toLocal8Bit().constData());
    return 1;
  } catch (const eSendaro& e) {
    std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", QString::fromUtf8(e.what()).toLocal8Bit().constData());
    return 1;
  }
}
