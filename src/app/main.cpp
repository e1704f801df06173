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
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--version") {
      std::printf("sendaro %s\n", SENDARO_VERSION);
      return true;
    }
    if (a == "--help" || a == "-h") {
      ResourceHandler.mLanguageId = QLocale::system().language() == QLocale::German ? 0 : 1;
      std::printf("%s\n", ResourceHandler.getResourceString(2433).toLocal8Bit().constData());
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredWithoutWindow(argc, argv)) return 0;
  QElapsedTimer started;
  started.start();
  SilenceQtCanLogging();
  TSendaroApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sendaro"));
  AppUtils.ReadVersionInfo(QCoreApplication::applicationFilePath());

  QCommandLineParser parser;
  const QCommandLineOption channelOption(
      QStringLiteral("channel"), QStringLiteral("CAN channel for this run."), QStringLiteral("CHANNEL"));
  parser.addOption(channelOption);
  const QCommandLineOption traceOption(QStringLiteral("trace"),
                                       QStringLiteral("Record every CAN frame to FILE (candump log format)."),
                                       QStringLiteral("FILE"));
  parser.addOption(traceOption);
  parser.process(app);

  TSingleInstance instance(tAppUtils::InstanceName());
  if (!instance.CheckSingleInstance()) return 0;

  GuiPrompter prompter;
  std::unique_ptr<TMainWindowForm> window;
  // Until the main window stands, an error ends the start with its message.
  if (!TSendaroApplication::Guarded(&prompter, [&] {
        window = std::make_unique<TMainWindowForm>(prompter, parser.value(channelOption));
      }))
    return 1;
  app.setPrompter(&prompter);
  QObject::connect(&instance, &TSingleInstance::restoreRequested, window.get(),
                   &TMainWindowForm::RestoreFromOtherStart);
  window->ShowStartWindow();
  if (parser.isSet(traceOption)) window->busTraceControl->Start(parser.value(traceOption));
  if (qEnvironmentVariableIsSet("SENDARO_STARTUP_TIME"))
    QTimer::singleShot(
        0, [&] { qInfo("window shown after %lld ms", static_cast<long long>(started.elapsed())); });
  return app.exec();
}
