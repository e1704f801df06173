#include "ManualPagination.h"

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <limits>

namespace ManualPagination {
namespace {

// A piece of the document that the rules look at: a heading, a picture, its caption, a paragraph (a
// list item, a whole code block) or a table, with the page of each of its lines (rows of a table).
struct Unit {
  enum Kind { Heading, Picture, Caption, Text, Table } kind = Text;
  QTextBlock block;
  QTextFrame* frame = nullptr;
  QList<int> pages;
  bool keep = false;    // stays with what follows
  bool forced = false;  // starts a page by its format
  QString text;
  QList<int> splitRows;  // rows of a table whose cells run over a page end
  QList<int> rowLines;   // of a table: the lines of each row's tallest cell, by the entries of pages
};

struct Violation {
  QString key;  // rule and unit, to give up on a rule that cannot be kept
  int target;   // the unit a page break before which mends it
  QString what;
  int row = -1;  // or: the row of table unit target that is to move to the next page whole
};

bool hasImage(const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

// A line of a code block: the Markdown importer makes each its own block, in a fixed-pitch font.
bool isCode(const QTextBlock& block) {
  const QTextBlockFormat f = block.blockFormat();
  if (f.hasProperty(QTextFormat::BlockCodeFence) || f.hasProperty(QTextFormat::BlockCodeLanguage) ||
      f.nonBreakableLines())
    return true;
  if (block.begin() == block.end() || f.headingLevel() > 0 || block.textList()) return false;
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (!it.fragment().charFormat().fontFixedPitch()) return false;
  return true;
}

double pageHeight(const QTextDocument& doc) {
  return doc.pageSize().height();
}

// The document's y of the block's layout position, to which its lines are relative (Qt's bounding rect
// of a block has its top there, whatever the lines' own bounding rect says).
double layoutTop(const QTextDocument& doc, const QTextBlock& block) {
  return doc.documentLayout()->blockBoundingRect(block).top();
}

void addLines(const QTextDocument& doc, const QTextBlock& block, QList<int>& pages) {
  const QTextLayout* layout = block.layout();
  const double top = layoutTop(doc, block);
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    pages << int((top + line.y() + line.height() / 2) / pageHeight(doc));
  }
}

QString shortText(const QString& text) {
  QString t = text.simplified();
  t.remove(QChar::ObjectReplacementCharacter);
  return t.size() > 50 ? t.left(47) + QStringLiteral("...") : t;
}

QList<Unit> collect(const QTextDocument& doc) {
  QList<Unit> units;
  for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) {
      auto* table = qobject_cast<QTextTable*>(frame);
      if (!table) continue;
      Unit u;
      u.kind = Unit::Table;
      u.frame = frame;
      u.forced = frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
      for (int r = 0; r < table->rows(); ++r) {
        QList<int> row;
        for (int c = 0; c < table->columns(); ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          if (cell.row() != r || cell.column() != c) continue;  // spanned
          for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
            addLines(doc, b, row);
            if (b == cell.lastCursorPosition().block()) break;
          }
        }
        if (row.isEmpty()) continue;
        int tallest = 0;
        for (int c = 0; c < table->columns(); ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          int lines = 0;
          for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
            lines += b.layout()->lineCount();
            if (b == cell.lastCursorPosition().block()) break;
          }
          tallest = qMax(tallest, lines);
        }
        u.rowLines << tallest;
        u.pages << *std::min_element(row.begin(), row.end());
        if (*std::min_element(row.begin(), row.end()) != *std::max_element(row.begin(), row.end()))
          u.splitRows << r;
      }
      u.text = QStringLiteral("table");
      if (!u.pages.isEmpty()) units << u;
      continue;
    }
    const QTextBlock block = it.currentBlock();
    if (!block.isValid() || (block.text().trimmed().isEmpty() && !hasImage(block))) continue;
    const QTextBlockFormat format = block.blockFormat();
    // A code block is one block per line: it stays one piece here.
    if (isCode(block) && !units.isEmpty() && units.last().kind == Unit::Text && isCode(units.last().block) &&
        units.last().block.next() == block) {
      addLines(doc, block, units.last().pages);
      units.last().block = block;  // the last block, so that the next one of the code block follows it
      continue;
    }
    Unit u;
    u.block = block;
    u.kind = format.headingLevel() > 0      ? Unit::Heading
             : hasImage(block)              ? Unit::Picture
             : format.hasProperty(kCaption) ? Unit::Caption
                                            : Unit::Text;
    u.keep = u.kind == Unit::Heading || format.boolProperty(kKeepWithNext);
    u.forced = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    u.text = shortText(block.text());
    addLines(doc, block, u.pages);
    if (!u.pages.isEmpty()) units << u;
  }
  return units;
}

// The first unit of what must move together with unit i: the headings and lead-ins right before it.
int chainStart(const QList<Unit>& units, int i) {
  while (i > 0 && units[i - 1].keep && !units[i].forced) --i;
  return i;
}

bool startsPage(const QList<Unit>& units, int i) {
  return units[i].forced || i == 0 || units[i - 1].pages.last() < units[i].pages.first();
}

QList<Violation> violations(const QList<Unit>& units, const QSet<QString>& skipped, bool firstOnly) {
  QList<Violation> out;
  auto add = [&](const QString& rule, int unit, int target, const QString& what, int row = -1) {
    const QString key = rule + QString::number(unit);
    if (skipped.contains(key)) return false;
    const int page = row >= 0 ? units[unit].pages.value(row) : units[unit].pages.first();
    out.append({key, target, QStringLiteral("page %1: ").arg(page + 1) + what, row});
    return firstOnly;
  };
  QHash<int, int> linesOnPage;
  for (const Unit& u : units)
    for (int p : u.pages) linesOnPage[p] += u.kind == Unit::Picture ? 2 : 1;

  const int n = int(units.size());
  for (int i = 0; i < n; ++i) {
    const Unit& u = units[i];
    if (u.keep && i + 1 < n) {
      int last = units[i + 1].pages.first();
      if (units[i + 1].kind == Unit::Picture && i + 2 < n && units[i + 2].kind == Unit::Caption)
        last = units[i + 2].pages.first();
      if ((u.pages.last() != units[i + 1].pages.first() || u.pages.last() != last) &&
          add(QStringLiteral("keep"), i, chainStart(units, i),
              QStringLiteral("\"%1\" is not on the page of what follows it").arg(u.text)))
        return out;
    }
    if (u.kind == Unit::Caption && i > 0 && units[i - 1].kind == Unit::Picture &&
        units[i - 1].pages.first() != u.pages.first() &&
        add(QStringLiteral("caption"), i, chainStart(units, i - 1),
            QStringLiteral("the caption \"%1\" is not on the page of its picture").arg(u.text)))
      return out;
    if ((u.kind == Unit::Text || u.kind == Unit::Table) && u.pages.first() != u.pages.last()) {
      const int first = int(u.pages.count(u.pages.first()));
      const int last = int(u.pages.count(u.pages.last()));
      const QString what = QStringLiteral("\"%1\" leaves %2 on one page")
                               .arg(u.text, u.kind == Unit::Table ? QStringLiteral("a single row")
                                                                  : QStringLiteral("a single line"));
      // A table that leaves its last row alone moves the row before it along, if it is no header row.
      const int lastFirstRow = int(u.pages.indexOf(u.pages.last()));
      const bool moveRow = u.kind == Unit::Table && first >= 2 && last < 2 &&
                           lastFirstRow - 1 > qobject_cast<QTextTable*>(u.frame)->format().headerRowCount();
      if (moveRow ? add(QStringLiteral("lastrow"), i, i, what, lastFirstRow - 1)
                  : (first < 2 || last < 2) && add(QStringLiteral("split"), i, chainStart(units, i), what))
        return out;
    }
    // A table row runs over a page end: it moves to the next page whole; the first rows (with the
    // header) only with the table.
    if (u.kind == Unit::Table && !u.splitRows.isEmpty()) {
      const int r = u.splitRows.first();
      const int header = qobject_cast<QTextTable*>(u.frame)->format().headerRowCount();
      const QString what = QStringLiteral("row %1 of a table runs over the page end").arg(r + 1);
      if (r <= header ? add(QStringLiteral("row"), i, chainStart(units, i), what)
                      : add(QStringLiteral("row%1:").arg(r), i, i, what, r))
        return out;
    }
    // A single line alone on its page: the unit before it goes along.
    if (u.kind != Unit::Picture && u.pages.first() == u.pages.last() &&
        linesOnPage.value(u.pages.first()) == 1 && !u.forced && i > 0 &&
        add(QStringLiteral("alone"), i, chainStart(units, i - 1),
            QStringLiteral("\"%1\" is the only line of its page").arg(u.text)))
      return out;
  }
  return out;
}

void breakBefore(const Unit& u) {
  if (u.frame) {
    QTextFrameFormat format = u.frame->frameFormat();
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    u.frame->setFrameFormat(format);
    return;
  }
  // The first block of a code block.
  QTextBlock block = u.block;
  while (isCode(block) && block.previous().isValid() && isCode(block.previous())) block = block.previous();
  QTextBlockFormat format;
  format.setPageBreakPolicy(block.blockFormat().pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(block).mergeBlockFormat(format);
}

// Moves row r of the table to the next page whole. Qt breaks a table row between the lines of its cells
// and moves the row only when the first line of none of its cells fits on the page; the row above it gets
// the room that pushes them all below the page's text.
void keepRow(const QTextDocument& doc, QTextTable* table, int r) {
  const double scale =
      doc.documentLayout()->paintDevice() ? doc.documentLayout()->paintDevice()->logicalDpiY() / 96.0 : 1.0;
  const double height = pageHeight(doc);
  double firstTop = std::numeric_limits<double>::max();
  for (int c = 0; c < table->columns(); ++c) {
    const QTextBlock block = table->cellAt(r, c).firstCursorPosition().block();
    if (block.layout()->lineCount() == 0) continue;
    firstTop = qMin(firstTop, layoutTop(doc, block) + block.layout()->lineAt(0).y());
  }
  if (firstTop == std::numeric_limits<double>::max()) return;
  const double pageBottom =
      (int(firstTop / height) + 1) * height - doc.rootFrame()->frameFormat().bottomMargin() * scale;
  const double more = (pageBottom - firstTop) / scale + 1.0;
  const double padding = table->format().cellPadding();
  for (int c = 0; c < table->columns(); ++c) {
    QTextTableCell cell = table->cellAt(r - 1, c);
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    const double bottom =
        format.hasProperty(QTextFormat::TableCellBottomPadding) ? format.bottomPadding() : padding;
    if (!format.hasProperty(QTextFormat::TableCellTopPadding)) format.setTopPadding(padding);
    if (!format.hasProperty(QTextFormat::TableCellLeftPadding)) format.setLeftPadding(padding);
    if (!format.hasProperty(QTextFormat::TableCellRightPadding)) format.setRightPadding(padding);
    format.setBottomPadding(bottom + qMax(0.0, more));
    cell.setFormat(format);
  }
  // Room given to rows below before is no longer wanted: they move along.
  for (int row = r; row < table->rows(); ++row)
    for (int c = 0; c < table->columns(); ++c) {
      QTextTableCell cell = table->cellAt(row, c);
      QTextTableCellFormat format = cell.format().toTableCellFormat();
      if (!format.hasProperty(QTextFormat::TableCellBottomPadding) || format.bottomPadding() == padding)
        continue;
      format.setBottomPadding(padding);
      cell.setFormat(format);
    }
}

}  // namespace

QStringList Apply(QTextDocument& doc) {
  QSet<QString> skipped, tried;
  QStringList faults;
  for (int round = 0; round < 1000; ++round) {
    const QList<Unit> units = collect(doc);
    const QList<Violation> found = violations(units, skipped, true);
    if (found.isEmpty()) break;
    const Violation& v = found.first();
    // A mend that did not help, or a page break where a page starts anyway, is given up.
    if (tried.contains(v.key) || (v.row < 0 && startsPage(units, v.target))) {
      skipped.insert(v.key);
      faults << v.what;
      continue;
    }
    tried.insert(v.key);
    if (v.row >= 0)
      keepRow(doc, qobject_cast<QTextTable*>(units[v.target].frame), v.row);
    else
      breakBefore(units[v.target]);
  }
  return faults;
}

QStringList Check(const QTextDocument& doc) {
  QStringList out;
  for (const Violation& v : violations(collect(doc), {}, false)) out << v.what;
  return out;
}

QStringList ShortPages(const QTextDocument& doc) {
  QHash<int, int> lines;
  QHash<int, double> pictures;
  for (const Unit& u : collect(doc)) {
    if (u.kind != Unit::Picture) {
      for (int i = 0; i < u.pages.size(); ++i) lines[u.pages[i]] += u.kind == Unit::Table ? u.rowLines[i] : 1;
      continue;
    }
    const QTextLayout* layout = u.block.layout();
    for (int i = 0; i < layout->lineCount() && i < u.pages.size(); ++i)
      pictures[u.pages[i]] += layout->lineAt(i).height();
  }
  QStringList out;
  for (int p = 0; p < doc.pageCount(); ++p)
    if (lines.value(p) < kMinLines && pictures.value(p) < pageHeight(doc) / 2)
      out << QStringLiteral("page %1: holds %2 lines of text and no picture that fills it")
                 .arg(p + 1)
                 .arg(lines.value(p));
  return out;
}

int PageOf(const QTextDocument& doc, const QTextBlock& block) {
  QList<int> pages;
  addLines(doc, block, pages);
  return pages.isEmpty() ? 0 : pages.first();
}

double TopOf(const QTextDocument& doc, const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  return layoutTop(doc, block) + (layout->lineCount() > 0 ? layout->lineAt(0).y() : 0.0);
}

}  // namespace ManualPagination
