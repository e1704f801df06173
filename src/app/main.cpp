// The desktop program: one copy per user, the main window and its event loop.
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <cstdio>

#include "GuiPrompter.h"
#include "TBusTraceControl.h"
#include "TMainWindowForm.h"
#include "TSendaroApplication.h"
#include "TSingleInstance.h"
#include "common/QtCanLogging.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tAppUtils.h"
#include "common/tPathes.h"

namespace {

// --help and --version answer without a window (and without a display), as manual-page tools ask them.
bool AnsweredWithoutWindow(int argc, char** argv) {
  // The first match in command line order wins, so "--help --version" prints the help only.
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--version") {
      std::printf("sendaro %s\n", SENDARO_VERSION);
      return true;
    }
    if (a == "--help" || a == "-h") {
      // Language 0 is taken for a German system, whatever the country, and 1 for every other one.
      ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;
      std::printf("%s\n", ResourceHandler.getResourceString(2433).toLocal8Bit().constData());
      return true;
    }
  }
  return false;
}

// A wrong command line is told without a window (and without a display): the options of the program and
// those Qt's GUI takes for itself (-platform, -style, ...) pass, anything else is a usage error.
bool UsageErrorWithoutWindow(int argc, char** argv) {
  QStringList args;
  // The program name stays in as the first entry, because parse() expects it there and skips it.
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  // Qt's own options are written with one dash. Without this mode "-style" would be read as the
  // short options s, t, y, l and e.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // These take a value. Declared without one, the "offscreen" of "-platform offscreen" would count
  // as a positional argument and end the start.
  for (const char* name : {"channel", "trace", "platform", "platformpluginpath", "platformtheme", "plugin",
                           "qwindowgeometry", "qwindowtitle", "qwindowicon", "style", "stylesheet", "session",
                           "display", "geometry", "title", "name", "qmljsdebugger"})
    parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("VALUE")));
  for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"})
    parser.addOption(QCommandLineOption(QLatin1String(name)));
  // Both tests are needed, as parse() also succeeds when positional arguments are left over.
  if (parser.parse(args) && parser.positionalArguments().isEmpty()) return false;
  ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;
  const QString error =
      parser.positionalArguments().isEmpty()
          ? parser.errorText()
          : QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
  // Only the first line of the text that --help prints in full follows the error.
  std::fprintf(stderr, "sendaro: %s\n%s\n", error.toLocal8Bit().constData(),
               ResourceHandler.getResourceString(2433).section(u'\n', 0, 0).toLocal8Bit().constData());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Both checks must stay ahead of the application object, whose construction needs a display. A
  // usage error ends with 2, a failed start further down with 1.
  if (AnsweredWithoutWindow(argc, argv)) return 0;
  if (UsageErrorWithoutWindow(argc, argv)) return 2;
  QElapsedTimer started;
  // Started before the application object, so that the time reported at the end includes its
  // construction.
  started.start();
  SilenceQtCanLogging();
  TSendaroApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sendaro"));
  // applicationFilePath() needs the application object, so this cannot move up.
  AppUtils.ReadVersionInfo(QCoreApplication::applicationFilePath());

  QCommandLineParser parser;
  const QCommandLineOption channelOption(
      QStringLiteral("channel"), QStringLiteral("CAN channel for this run."), QStringLiteral("CHANNEL"));
  parser.addOption(channelOption);
  const QCommandLineOption traceOption(QStringLiteral("trace"),
                                       QStringLiteral("Record every CAN frame to FILE (candump log format)."),
                                       QStringLiteral("FILE"));
  parser.addOption(traceOption);
  // Qt's application object has taken the options it handles itself out of the arguments, so only
  // the program's own are declared here. On an error process() ends the program itself.
  parser.process(app);

  TSingleInstance instance(tAppUtils::InstanceName());
  // Finding another copy running is no error, hence the 0.
  if (!instance.CheckSingleInstance()) return 0;

  // Declared before the window, so it is destroyed after it: the window is given a reference to
  // this prompter.
  GuiPrompter prompter;
  std::unique_ptr<TMainWindowForm> window;
  // Until the main window stands, an error ends the start with its message.
  if (!TSendaroApplication::Guarded(&prompter, [&] {
        window = std::make_unique<TMainWindowForm>(prompter, parser.value(channelOption));
      }))
    return 1;
  app.setPrompter(&prompter);
  // The window has to exist before this connection, as it is the receiver.
  QObject::connect(&instance, &TSingleInstance::restoreRequested, window.get(),
                   &TMainWindowForm::RestoreFromOtherStart);
  window->ShowStartWindow();
  if (parser.isSet(traceOption)) window->busTraceControl->Start(parser.value(traceOption));
  // The variable only has to be set; its value does not matter. The zero timer fires once the
  // event loop runs, so the time covers the whole start up to there.
  if (qEnvironmentVariableIsSet("SENDARO_STARTUP_TIME"))
    QTimer::singleShot(
        0, [&] { qInfo("window shown after %lld ms", static_cast<long long>(started.elapsed())); });
  return app.exec();
}
