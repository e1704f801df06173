#include "ManualNames.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "common/TResourceHandler.h"

namespace ManualNames {
namespace {

// The English ids of the string table follow the German ones at this offset.
constexpr int kEnglishOffset = 3000;

// How an on-screen text is compared: without its keyboard mark ("&"), a leading "@" and the colon of a
// label.
QString screenForm(QString text) {
  text.remove(QLatin1Char('&'));
  text = text.simplified();
  if (text.startsWith(QLatin1Char('@'))) text = text.mid(1).trimmed();
  while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
  return text;
}

const QSet<QString>& tableTexts(int language) {
  static QSet<QString> texts[2];
  QSet<QString>& set = texts[language == 0 ? 0 : 1];
  if (set.isEmpty())
    for (int id = 0; id < kEnglishOffset; ++id) {
      const QString text = TResourceHandler::tableText(id + (language == 0 ? 0 : kEnglishOffset));
      if (!text.isEmpty()) set.insert(screenForm(text));
    }
  return set;
}

// One step of a menu path or a name: a few words, no sentence and no "..." for what varies (a menu entry
// that opens a dialog ends in "..." of its own).
bool isName(const QString& part) {
  QString text = part.trimmed();
  if (text.endsWith(QLatin1String("...")) && text.size() > 3 && text[text.size() - 4].isLetter())
    text.chop(3);
  if (text.isEmpty() || text.size() > 40 || text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 4)
    return false;
  static const QRegularExpression sentence(QStringLiteral("[!?…]|\\.\\.|[.:,;]$|[.:]\\s|\\$"));
  return !sentence.match(text).hasMatch();
}

struct Quote {
  QString text;
  QString heading;
};

QList<Quote> quotes(const QString& markdown, int language) {
  static const QRegularExpression code(QStringLiteral("`[^`]*`"));
  static const QRegularExpression german(QStringLiteral("„([^“„]+)“"));
  static const QRegularExpression english(QStringLiteral("\"([^\"]+)\""));
  const QRegularExpression& quote = language == 0 ? german : english;
  QList<Quote> out;
  QString heading;
  bool fenced = false;
  // A quote may run over a line end: the text is taken paragraph by paragraph.
  QString paragraph;
  auto take = [&] {
    for (auto it = quote.globalMatch(paragraph.simplified()); it.hasNext();)
      out.append({it.next().captured(1), heading});
    paragraph.clear();
  };
  for (const QString& line : markdown.split(QLatin1Char('\n'))) {
    if (line.trimmed().startsWith(QLatin1String("```"))) {
      fenced = !fenced;
      continue;
    }
    if (fenced || line.startsWith(QLatin1String("    ")) || line.trimmed().isEmpty()) {
      take();
      continue;
    }
    if (line.startsWith(QLatin1Char('#'))) {
      take();
      heading = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
      continue;
    }
    paragraph += QString(line).remove(code) + QLatin1Char(' ');
  }
  take();
  return out;
}

}  // namespace

QStringList Quoted(const QString& markdown, int language) {
  QSet<QString> headings;
  for (const QString& line : markdown.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1Char('#')))
      headings.insert(line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed());
  QStringList out;
  for (const Quote& q : quotes(markdown, language)) {
    if (headings.contains(q.text) || out.contains(q.text)) continue;
    const QStringList parts = q.text.split(QStringLiteral(" > "));
    if (std::all_of(parts.begin(), parts.end(), isName)) out << q.text;
  }
  return out;
}

QStringList Unknown(const QString& markdown, int language, const QSet<QString>& shown) {
  QSet<QString> texts = tableTexts(language);
  for (const QString& text : shown) texts.insert(screenForm(text));
  QStringList names = Quoted(markdown, language);
  QStringList out;
  for (const Quote& q : quotes(markdown, language)) {
    if (q.text.startsWith(QLatin1Char('@')))
      out << QStringLiteral(
                 "\"%1\" (in \"%2\") starts with the placeholder mark \"@\", which the program never shows")
                 .arg(q.text, q.heading);
    if (!names.removeOne(q.text)) continue;
    for (const QString& part : q.text.split(QStringLiteral(" > ")))
      if (!texts.contains(screenForm(part)))
        out << QStringLiteral("\"%1\" (in \"%2\") is no text the program shows").arg(part, q.heading);
  }
  return out;
}

}  // namespace ManualNames
