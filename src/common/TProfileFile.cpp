/*
 * Reads and edits a text file of [section] headers and key=value lines while leaving the rest of
 * it alone. parse splits the bytes into lines that keep their raw form beside the decoded name and
 * value, so a save gives back untouched lines byte for byte. Lookups and edits call refresh first,
 * which picks up changes made to the file meanwhile, and match names without regard to case. Edits
 * are made in a separate list that goes to save, and mLines follows only once that succeeded.
 */
#include "common/TProfileFile.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include "common/tFileAccess.h"

namespace {

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsQuote(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// True when a value would not read back as written without quotes around it.
bool NeedsQuotes(const QString& value) {
  // parse trims the text after "=", so blanks at either end survive only inside quotes.
  if (value != value.trimmed()) return true;
  // parse strips one matching pair, so 'a' has to be stored as "'a'" to come back with its own
  // quotes.
  return value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
}

}  // namespace

TProfileFile::TProfileFile(const QString& path) {
  open(path);
}

// With mPath empty, refresh returns at once and save only swaps mLines, so the profile works
// without touching a file.
TProfileFile TProfileFile::FromData(const QByteArray& pBytes) {
  TProfileFile profile;
  profile.mInMemory = true;
  profile.mLines = parse(pBytes);
  return profile;
}

bool TProfileFile::open(const QString& path) {
  mInMemory = false;
  mPath = path;
  mError.clear();
  mLines.clear();
  mFileBytes.clear();
  mSeen = false;
  return refresh();
}

// A missing file counts as an empty profile and succeeds. On a read error mLines keeps its last
// content: the readers ignore the result and go on with it, while the write and erase methods
// stop, so that old lines do not overwrite the file.
bool TProfileFile::refresh() const {
  if (mPath.isEmpty()) return true;
  QFile f(mPath);
  QByteArray bytes;
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) {
      mError = f.errorString();
      return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
      mError = f.errorString();
      return false;
    }
  }
  // Equal bytes skip the parsing, which also leaves lines from setData in place until the file's
  // content changes.
  if (!mSeen || bytes != mFileBytes) {
    mFileBytes = bytes;
    mLines = parse(bytes);
    mSeen = true;
  }
  return true;
}

QList<TProfileFile::Line> TProfileFile::parse(const QByteArray& bytes) {
  QList<Line> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    end = end < 0 ? bytes.size() : end + 1;
    Line line;
    // raw keeps the line end and a leading byte-order mark; joined together, the raw parts give
    // the input again.
    line.raw = bytes.mid(start, end - start);
    start = end;

    QByteArray body = line.raw;
    while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
    if (lines.isEmpty() && body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    // A byte-order mark anywhere but at the file's start belongs to the line's text, so that a name read
    // from it is found again after it was written back.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    const QString text = QString(decode(body)).trimmed();
    if (text.isEmpty() || text.front() == QLatin1Char(';') || text.front() == QLatin1Char('#')) {
      line.kind = Kind::Other;
    } else if (text.front() == QLatin1Char('[')) {
      const qsizetype close = text.indexOf(QLatin1Char(']'));
      line.name = close > 0 ? text.mid(1, close - 1).trimmed() : QString();
      const bool valid = !line.name.isEmpty() && !line.name.contains(QLatin1Char('\r'));
      // A header such as "[abc" or "[]" still ends the section before it, so that the keys below
      // it are not taken for that section's.
      line.kind = valid ? Kind::Section : Kind::BrokenSection;
    } else if (const qsizetype eq = text.indexOf(QLatin1Char('='));
               eq > 0 && !text.left(eq).contains(QLatin1Char('\r'))) {
      line.name = text.left(eq).trimmed();
      QString value = text.mid(eq + 1).trimmed();
      // One pair goes at most, and the size check keeps a value that is a single quote character.
      if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
      line.value = value;
      line.kind = Kind::Key;
    }
    lines.append(line);
  }
  return lines;
}

QByteArray TProfileFile::data() const {
  refresh();
  QByteArray bytes;
  for (const Line& l : mLines) bytes += l.raw;
  return bytes;
}

// refresh comes first to bring mFileBytes up to date; otherwise the next refresh could see a
// difference and replace the new lines. Nothing reaches the file until a later edit is saved.
void TProfileFile::setData(const QByteArray& bytes) {
  refresh();
  mLines = parse(bytes);
}

// The first line that has an end decides for added lines; without one it is "\r\n".
QByteArray TProfileFile::lineEnd() const {
  for (const Line& l : mLines) {
    if (l.raw.endsWith("\r\n")) return QByteArrayLiteral("\r\n");
    if (l.raw.endsWith('\n')) return QByteArrayLiteral("\n");
  }
  return QByteArrayLiteral("\r\n");
}

// Goes on past the end of the section, so one that appears twice is searched in both places and
// the first match wins.
qsizetype TProfileFile::findKey(const QString& section, const QString& key) const {
  bool inSection = false;
  for (qsizetype i = 0; i < mLines.size(); ++i) {
    const Line& l = mLines[i];
    if (l.kind == Kind::Section || l.kind == Kind::BrokenSection)
      inSection = l.kind == Kind::Section && SameName(l.name, section);
    else if (inSection && l.kind == Kind::Key && SameName(l.name, key))
      return i;
  }
  return -1;
}

QString TProfileFile::readString(const QString& section, const QString& key, const QString& def) const {
  refresh();
  const qsizetype i = findKey(section, key);
  return i < 0 ? def : mLines[i].value;
}

int TProfileFile::readInteger(const QString& section, const QString& key, int def) const {
  int value = def;
  return parseInteger(readString(section, key), value) ? value : def;
}

bool TProfileFile::readBool(const QString& section, const QString& key, bool def) const {
  bool value = def;
  return parseBool(readString(section, key), value) ? value : def;
}

double TProfileFile::readFloat(const QString& section, const QString& key, double def) const {
  double value = def;
  return parseFloat(readString(section, key), value) ? value : def;
}

bool TProfileFile::parseInteger(const QString& text, int& value) {
  const QString t = text.trimmed();
  bool ok = false;
  if (t.startsWith(QLatin1Char('$')) || t.startsWith(QLatin1String("0x")) ||
      t.startsWith(QLatin1String("0X"))) {
    const QString digits = t.mid(t.front() == QLatin1Char('$') ? 1 : 2);
    // toULongLong skips leading blanks itself, so "$ 1F" would pass without the check of the first
    // character.
    if (digits.isEmpty() || !digits.front().isLetterOrNumber()) return false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull) return false;
    value = static_cast<int>(static_cast<uint32_t>(v));  // 32-bit hexadecimal, as "$FFFFFFFF" = -1
    return true;
  }
  if (t.isEmpty() || t.front() == QLatin1Char('+')) return false;
  const qlonglong v = t.toLongLong(&ok, 10);
  // Decimal text must fit the signed range: "4294967295" fails here, while "$FFFFFFFF" passes
  // above.
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool TProfileFile::parseBool(const QString& text, bool& value) {
  const QString t = text.trimmed();
  if (SameName(t, QStringLiteral("true"))) {
    value = true;
    return true;
  }
  if (SameName(t, QStringLiteral("false"))) {
    value = false;
    return true;
  }
  // Numbers count as well, in both notations: "2" and "$1" are true, "0" is false.
  int n = 0;
  if (!parseInteger(t, n)) return false;
  value = n != 0;
  return true;
}

bool TProfileFile::parseFloat(const QString& text, double& value) {
  QString t = text.trimmed();
  // Either separator is taken as the decimal one, so "1,5" is 1.5; "1.234,5" has both and is
  // refused instead of guessed at.
  if (t.isEmpty() || (t.contains(QLatin1Char('.')) && t.contains(QLatin1Char(',')))) return false;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return false;
  value = v;
  return true;
}

bool TProfileFile::validSection(const QString& section) {
  // Only names that parse would read back unchanged are allowed: it trims them and ends them at
  // the first "]".
  const QString t = section.trimmed();
  return !t.isEmpty() && t == section && !t.contains(QLatin1Char(']')) && !t.contains(QLatin1Char('\n')) &&
         !t.contains(QLatin1Char('\r'));
}

bool TProfileFile::validKey(const QString& key) {
  const QString t = key.trimmed();
  // "=" would cut the name short, and a leading "[", ";" or "#" would turn the line into a header
  // or a comment when read back.
  return !t.isEmpty() && t == key && !t.contains(QLatin1Char('=')) && !t.contains(QLatin1Char('\n')) &&
         !t.contains(QLatin1Char('\r')) && t.front() != QLatin1Char('[') && t.front() != QLatin1Char(';') &&
         t.front() != QLatin1Char('#');
}

bool TProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
  if (!validSection(section) || !validKey(key)) {
    mError = QStringLiteral("invalid section or key name: [%1] %2").arg(section, key);
    return false;
  }
  if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
    mError = QStringLiteral("a value cannot span lines: [%1] %2").arg(section, key);
    return false;
  }
  if (!refresh()) return false;

  const QString text = NeedsQuotes(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
  const QByteArray eol = lineEnd();
  QList<Line> lines = mLines;
  const qsizetype at = findKey(section, key);
  if (at >= 0) {
    // Compared without quotes, so a stored "5" in quotes is not rewritten for the value 5.
    if (mLines[at].value == value) return true;  // nothing to change
    Line& l = lines[at];
    QByteArray end;
    if (l.raw.endsWith("\r\n"))
      end = QByteArrayLiteral("\r\n");
    else if (l.raw.endsWith('\n'))
      end = QByteArrayLiteral("\n");
    // The key keeps the spelling it has in the file, and the line its own end, which may be none
    // on the last line.
    l.raw = (l.name + QLatin1Char('=') + text).toLocal8Bit() + end;
    l.value = value;
    return save(lines);
  }

  Line added;
  added.kind = Kind::Key;
  added.name = key;
  added.value = value;
  added.raw = (key + QLatin1Char('=') + text).toLocal8Bit() + eol;

  // After the last key of the section's first appearance, or right after its header.
  qsizetype insertAt = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (insertAt < 0) {
      if (lines[i].kind == Kind::Section && SameName(lines[i].name, section)) insertAt = i + 1;
      continue;
    }
    if (lines[i].kind == Kind::Section || lines[i].kind == Kind::BrokenSection) break;
    if (lines[i].kind == Kind::Key) insertAt = i + 1;
  }
  if (insertAt >= 0) {
    // The line before may be the file's last and lack an end; the new key would then be joined to
    // it.
    if (!lines[insertAt - 1].raw.endsWith('\n')) lines[insertAt - 1].raw += eol;
    lines.insert(insertAt, added);
    return save(lines);
  }

  if (!lines.isEmpty()) {
    if (!lines.back().raw.endsWith('\n')) lines.back().raw += eol;
    // A blank line sets the new section apart, unless the file already ends with one.
    if (!QString::fromLocal8Bit(lines.back().raw).trimmed().isEmpty()) {
      Line blank;
      blank.raw = eol;
      lines.append(blank);
    }
  }
  Line header;
  header.kind = Kind::Section;
  header.name = section;
  header.raw = (QLatin1Char('[') + section + QLatin1Char(']')).toLocal8Bit() + eol;
  lines.append(header);
  lines.append(added);
  return save(lines);
}

bool TProfileFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool TProfileFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TProfileFile::writeFloat(const QString& section, const QString& key, double value) {
  QLocale locale = QLocale::system();
  // A German system writes 1234.5 as "1234,5"; with the group separator it would be "1.234,5",
  // which parseFloat refuses.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return writeString(section, key, locale.toString(value, 'g', QLocale::FloatingPointShortest));
}

QStringList TProfileFile::sections() const {
  refresh();
  QStringList names;
  for (const Line& l : mLines)
    if (l.kind == Kind::Section && !names.contains(l.name, Qt::CaseInsensitive)) names << l.name;
  return names;
}

QStringList TProfileFile::keys(const QString& section) const {
  refresh();
  QStringList names;
  bool inSection = false;
  for (const Line& l : mLines) {
    // Repeated sections add to one list, in step with findKey, so that each name listed can also
    // be read.
    if (l.kind == Kind::Section || l.kind == Kind::BrokenSection)
      inSection = l.kind == Kind::Section && SameName(l.name, section);
    else if (inSection && l.kind == Kind::Key && !names.contains(l.name, Qt::CaseInsensitive))
      names << l.name;
  }
  return names;
}

bool TProfileFile::hasSection(const QString& section) const {
  return sections().contains(section, Qt::CaseInsensitive);
}

bool TProfileFile::hasKey(const QString& section, const QString& key) const {
  refresh();
  return findKey(section, key) >= 0;
}

bool TProfileFile::eraseKey(const QString& section, const QString& key) {
  if (!refresh()) return false;
  QList<Line> lines;
  bool inSection = false, changed = false;
  for (const Line& l : mLines) {
    if (l.kind == Kind::Section || l.kind == Kind::BrokenSection)
      inSection = l.kind == Kind::Section && SameName(l.name, section);
    else if (inSection && l.kind == Kind::Key && SameName(l.name, key)) {
      // Every duplicate goes, also in a repeated section; otherwise findKey would turn up the next
      // one and the key would seem to be still there.
      changed = true;
      continue;
    }
    lines.append(l);
  }
  // A key that was not found counts as success and leaves the file unwritten.
  return !changed || save(lines);
}

bool TProfileFile::eraseSection(const QString& section) {
  if (!refresh()) return false;
  QList<Line> lines;
  bool inSection = false, changed = false;
  for (const Line& l : mLines) {
    if (l.kind == Kind::Section || l.kind == Kind::BrokenSection)
      inSection = l.kind == Kind::Section && SameName(l.name, section);
    // Tested after the header has set the flag, so the header itself is dropped too, with all
    // comments and blank lines up to the next header, even a broken one.
    if (inSection) {
      changed = true;
      continue;
    }
    lines.append(l);
  }
  return !changed || save(lines);
}

bool TProfileFile::save(const QList<Line>& lines) {
  QByteArray bytes;
  for (const Line& l : lines) bytes += l.raw;
  if (mInMemory) {
    mLines = lines;
    mError.clear();
    return true;
  }
  if (mPath.isEmpty()) {
    mError = QStringLiteral("no file opened");
    return false;
  }
  // Every byte checked before the new file replaces the old one: a full disk keeps the old file whole.
  if (!tFileAccess::WriteAtomically(mPath, bytes, &mError)) return false;
  mLines = lines;
  // Remembering the written bytes lets the next refresh recognise the file as known and keep these
  // lines without parsing them again.
  mFileBytes = bytes;
  mSeen = true;
  mError.clear();
  return true;
}
