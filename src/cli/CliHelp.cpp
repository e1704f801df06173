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

void Usage(QString& to, const CliCommand& c, const char* indent) {
  for (const QString& line : c.usage.split(u'\n')) Line(to, QLatin1String(indent) + line);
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
    Usage(to, *only, "  ");
    return to;
  }
  Line(to, T(2420));
  Line(to, QString());
  Line(to, T(2421));
  Line(to, QString());
  Line(to, T(2422));
  QSet<QString> shown;
  for (const Group& g : Groups()) {
    bool headed = false;
    for (const QString& name : g.commands) {
      const CliCommand* c = CliCommandRegistrar::find(name);
      if (!c) continue;
      if (!headed) Line(to, QStringLiteral(" ") + T(g.heading) + QLatin1Char(':'));
      headed = true;
      Usage(to, *c, "  ");
      shown.insert(name);
    }
  }
  bool headed = false;
  for (const CliCommand& c : CliCommandRegistrar::commands()) {
    if (shown.contains(c.name)) continue;
    if (!headed) Line(to, QStringLiteral(" ") + T(2430) + QLatin1Char(':'));
    headed = true;
    Usage(to, c, "  ");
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
