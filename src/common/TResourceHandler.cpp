#include "common/TResourceHandler.h"

#include <QDir>
#include <QFile>

TResourceHandler ResourceHandler;

// The table lives in a static library: its resource must be registered by hand.
static void initStringResource() {
  Q_INIT_RESOURCE(strings);
}

namespace {

QString unescape(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      QChar n = text[++i];
      if (n == u'n')
        out += u'\n';
      else if (n == u't')
        out += u'\t';
      else
        out += n;
    } else {
      out += c;
    }
  }
  return out;
}

// Reads one table file into the table; a later file never overrides an earlier one's id.
void loadFile(const QString& path, QHash<int, QString>& table) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString all = QString::fromUtf8(file.readAll());
  for (QStringView line : QStringView(all).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype tab = line.indexOf(u'\t');
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).toInt(&ok);
    if (ok && !table.contains(id)) table.insert(id, unescape(line.mid(tab + 1)));
  }
}

// The table is split into one file per area of the program (resources/strings/*.txt).
QHash<int, QString> loadTable() {
  initStringResource();
  QHash<int, QString> table;
  const QDir dir(QStringLiteral(":/strings"));
  for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
    loadFile(dir.filePath(name), table);
  return table;
}

}  // namespace

TResourceHandler::TResourceHandler() = default;

const QHash<int, QString>& TResourceHandler::table() {
  static const QHash<int, QString> t = loadTable();
  return t;
}

QString TResourceHandler::tableText(int id) {
  return table().value(id);
}

QString TResourceHandler::getResourceString(int pid) const {
  return tableText(pid + 3000 * mLanguageId);
}
