#include "cli/CliHelp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include "cli/CliCommand.h"
#include "cli/CliMessage.h"
#include "common/TResourceHandler.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

void Line(QString& to, const QString& text) {
  to += text + QLatin1Char('\n');
}

// A command's entries as the help shows them, in the layout help2man makes a manual page's entries of:
// the form at column 2 and its description at column kText, wrapped to kWidth; a form too long for that
// stands alone, its description in the lines below. In the usage text an entry is a line that starts
// with the command's name, its description after two blanks and in the indented lines that follow.
constexpr int kText = 32;
constexpr int kWidth = 79;

void Entry(QString& to, const QString& form, const QString& description) {
  QString line = QStringLiteral("  ") + form;
  if (!description.isEmpty() && line.size() + 2 > kText) {
    Line(to, line);
    line.clear();
  }
  for (const QString& word : description.split(u' ', Qt::SkipEmptyParts)) {
    if (line.size() >= kText && line.size() + 1 + word.size() > kWidth) {
      Line(to, line);
      line.clear();
    }
    if (line.size() < kText)
      line = line.leftJustified(kText);
    else
      line += QLatin1Char(' ');
    line += word;
  }
  if (!line.isEmpty()) Line(to, line);
}

void Usage(QString& to, const CliCommand& c) {
  QString form, description;
  for (const QString& line : c.usage.split(u'\n')) {
    if (!line.startsWith(u' ')) {
      if (!form.isEmpty()) Entry(to, form, description);
      const qsizetype gap = line.indexOf(QLatin1String("  "));
      form = gap < 0 ? line : line.left(gap);
      description = gap < 0 ? QString() : line.mid(gap).simplified();
    } else {
      description += QLatin1Char(' ') + line.simplified();
    }
  }
  if (!form.isEmpty()) Entry(to, form, description.simplified());
}

// The text as it is, or under --json as one object {key: text without its last line break}.
void Write(std::FILE* to, const QString& text, const char* key) {
  const QByteArray bytes =
      CliMessage::json()
          ? QJsonDocument(QJsonObject{{QLatin1String(key), text.chopped(text.endsWith(u'\n') ? 1 : 0)}})
                    .toJson(QJsonDocument::Compact) +
                '\n'
          : text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
  std::fflush(to);
}

// The commands by task: each group's heading and its commands in the order of work.
struct Group {
  int heading;
  QStringList commands;
};
const QList<Group>& Groups() {
  static const QList<Group> groups{
      {2423, {"scan", "monitor", "nmt", "can", "lss"}},
      {2424, {"info", "wait-node", "pressure", "sdo"}},
      {2425, {"config", "pdo", "filter", "store", "restore"}},
      {2426, {"offset", "zero", "dates", "adjust-reset", "calibrate", "scale"}},
      {2427, {"hex", "flash"}},
      {2428, {"eeprom", "odscan", "diag", "j1939-service", "lanter"}},
      {2429, {"sim"}},
  };
  return groups;
}

}  // namespace

void CliHelp::print(std::FILE* pTo, const CliCommand* pOnly) {
  Write(pTo, text(pOnly), "help");
}

QString CliHelp::text(const CliCommand* only) {
  QString to;
  if (only) {
    Line(to, QStringLiteral("usage: sendaro-cli [GLOBAL OPTION...] ") + only->name + QStringLiteral(" ..."));
    Usage(to, *only);
    return to;
  }
  Line(to, T(2420));
  Line(to, QString());
  Line(to, T(2421));
  // Each group under its heading at the left margin (a sub-section of the manual page).
  QSet<QString> shown;
  for (const Group& g : Groups()) {
    bool headed = false;
    for (const QString& name : g.commands) {
      const CliCommand* c = CliCommandRegistrar::find(name);
      if (!c) continue;
      if (!headed) {
        Line(to, QString());
        Line(to, T(g.heading) + QLatin1Char(':'));
      }
      headed = true;
      Usage(to, *c);
      shown.insert(name);
    }
  }
  bool headed = false;
  for (const CliCommand& c : CliCommandRegistrar::commands()) {
    if (shown.contains(c.name)) continue;
    if (!headed) {
      Line(to, QString());
      Line(to, T(2430) + QLatin1Char(':'));
    }
    headed = true;
    Usage(to, c);
  }
  Line(to, QString());
  Line(to, T(2431));
  Line(to, QString());
  Line(to, T(2432));
  return to;
}

QString CliHelp::usage() {
  return T(2420).section(u'\n', 0, 1);
}

void CliHelp::printUsage(std::FILE* pTo) {
  Write(pTo, usage() + QLatin1Char('\n'), "help");
}

void CliHelp::printVersion() {
  if (!CliMessage::json()) {
    std::printf("sendaro-cli %s\n", SENDARO_VERSION);
    return;
  }
  const QJsonObject version{{QStringLiteral("program"), QStringLiteral("sendaro-cli")},
                            {QStringLiteral("version"), QStringLiteral(SENDARO_VERSION)}};
  std::printf("%s\n", QJsonDocument(version).toJson(QJsonDocument::Compact).constData());
}
