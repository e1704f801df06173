// Builds the user manual: pictures of the program taken on the simulated bus, laid into the German and
// the English text, written as the two PDF files the Help menu opens.
//
//   sendaro-manual --out DIR --shots DIR --de manual_de.md --en manual_en.md [--report DIR]
//
// --report writes, for each PDF, NAME.layout.txt: its pages, the pages of its contents and of each
// heading, the page rules it could not keep and the quoted names the program does not show
// (doc/CheckPdf.cmake reads it).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ManualDocument.h"
#include "ManualNames.h"
#include "ManualShots.h"
#include "common/TResourceHandler.h"
#include "common/Utils.h"

namespace {

// A build step must never hang: a dialog that cannot be closed ends the run with a message.
constexpr auto kWatchdog = std::chrono::seconds(120);

QString readText(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The offscreen platform's notes about window hints and the CAN plugins' notes are no news in a build log.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  if (context.category && QLatin1String(context.category).startsWith(QLatin1String("qt.canbus"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The layout report of one PDF, tab-separated: "pages N", "contents FIRST LAST", "heading LEVEL PAGE TEXT"
// per heading of the contents, "fault TEXT" per page rule not kept, "name TEXT" per quoted name that is
// no text of the program.
bool writeReport(const QString& file, const ManualLayout& layout, const QStringList& names) {
  QString text = QStringLiteral("pages\t%1\ncontents\t%2\t%3\n")
                     .arg(layout.pages)
                     .arg(layout.contentsFirst)
                     .arg(layout.contentsLast);
  for (const ManualHeading& h : layout.headings)
    text += QStringLiteral("heading\t%1\t%2\t%3\n").arg(h.level).arg(h.page).arg(h.title);
  for (const QString& fault : layout.faults) text += QStringLiteral("fault\t%1\n").arg(fault);
  for (const QString& name : names) text += QStringLiteral("name\t%1\n").arg(name);
  QSaveFile f(file);
  return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0 && f.commit();
}

QString titleOf(const QString& markdown) {
  for (const QString& line : markdown.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("# "))) return line.mid(2).trimmed();
  return QStringLiteral("Sendaro CANopen");
}

}  // namespace

int main(int argc, char** argv) {
  std::thread([] {
    std::this_thread::sleep_for(kWatchdog);
    std::fputs("sendaro-manual: no result after 120 s, stopped\n", stderr);
    std::_Exit(1);
  }).detach();

  // The pictures come from a window nobody sees, with settings of its own.
  qInstallMessageHandler(quietMessages);
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
  const QString runtime = QDir(home.path()).filePath(QStringLiteral("run"));
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
  QApplication app(argc, argv);
  SetDelayScale(0);

  QCommandLineParser parser;
  const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the PDF files."),
                                     QStringLiteral("DIR"));
  const QCommandLineOption shotsOption(QStringLiteral("shots"), QStringLiteral("Folder of the pictures."),
                                       QStringLiteral("DIR"));
  const QCommandLineOption deOption(QStringLiteral("de"), QStringLiteral("German text."),
                                    QStringLiteral("FILE"));
  const QCommandLineOption enOption(QStringLiteral("en"), QStringLiteral("English text."),
                                    QStringLiteral("FILE"));
  const QCommandLineOption reportOption(
      QStringLiteral("report"), QStringLiteral("Folder of the layout reports."), QStringLiteral("DIR"));
  parser.addOptions({outOption, shotsOption, deOption, enOption, reportOption});
  parser.addHelpOption();
  parser.process(app);
  for (const QCommandLineOption& o : {outOption, shotsOption, deOption, enOption})
    if (!parser.isSet(o)) {
      std::fprintf(stderr, "sendaro-manual: --%s is missing\n", qPrintable(o.names().first()));
      return 2;
    }
  QDir().mkpath(parser.value(outOption));

  struct Language {
    int id;
    QString source;
    QString pdf;
    QString contents;  // the heading of the table of contents
  };
  // The file names are the ones the Help menu asks for in each language.
  const Language languages[] = {
      {0, parser.value(deOption), TResourceHandler::tableText(132), TResourceHandler::tableText(2800)},
      {1, parser.value(enOption), TResourceHandler::tableText(3132), TResourceHandler::tableText(5800)}};
  ManualShots shots(parser.value(shotsOption));
  for (const Language& l : languages) {
    const QString markdown = readText(l.source);
    if (markdown.isEmpty()) {
      std::fprintf(stderr, "sendaro-manual: cannot read %s\n", qPrintable(l.source));
      return 1;
    }
    const QList<ManualShot> pictures = shots.Take(l.id);
    const QString pdf = QDir(parser.value(outOption)).filePath(l.pdf);
    QString error;
    ManualLayout layout;
    if (!ManualDocument(markdown, pictures, l.contents).WritePdf(pdf, titleOf(markdown), layout, error)) {
      std::fprintf(stderr, "sendaro-manual: %s\n", qPrintable(error));
      return 1;
    }
    const QStringList names = ManualNames::Unknown(markdown, l.id, shots.Texts());
    for (const QString& fault : layout.faults + names)
      std::fprintf(stderr, "sendaro-manual: %s: %s\n", qPrintable(l.pdf), qPrintable(fault));
    if (parser.isSet(reportOption)) {
      const QString report =
          QDir(parser.value(reportOption))
              .filePath(QFileInfo(l.pdf).completeBaseName() + QStringLiteral(".layout.txt"));
      QDir().mkpath(parser.value(reportOption));
      if (!writeReport(report, layout, names)) {
        std::fprintf(stderr, "sendaro-manual: cannot write %s\n", qPrintable(report));
        return 1;
      }
    }
  }
  return 0;
}
