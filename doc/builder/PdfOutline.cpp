/*
 * Appends an outline to an existing PDF without changing the bytes already in it. Reading follows
 * the last startxref through the chain of cross-reference sections into a table of object offsets,
 * and the catalog and page tree are then looked up through that table. AddPdfOutline turns the
 * flat bookmark list into linked parent, child and sibling indices, writes these as new objects,
 * and ends with a cross-reference section and trailer that chain back to the old ones. Offsets are
 * counted from the start of the file, so the update has to be written directly behind the original
 * data.
 */
#include "PdfOutline.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <functional>
#include <optional>

namespace {

// The parts of a PDF that the outline needs: where each object starts, and the last trailer.
struct PdfFile {
  QByteArray data;
  // Object number to byte offset from the start of the file; free objects have no entry.
  QHash<int, qint64> offsets;
  QByteArray trailer;
  // Kept after reading because the appended trailer names it as /Prev.
  qint64 startXref = -1;
};

// Returns the pattern's first capture group as a number, or nothing when there is no match.
// Latin-1 maps each byte to one character, so binary data in the text does no harm.
std::optional<qint64> number(const QByteArray& text, const char* pattern) {
  const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLongLong();
}

// Reads one cross-reference section and its trailer at offset; older sections (/Prev) first, so that
// the newer ones win.
bool readXref(PdfFile& pdf, qint64 offset, int depth, QString& error) {
  // The depth limit ends a /Prev chain that loops. A startxref without a number arrives here as -1
  // and is rejected too.
  if (depth > 32 || offset < 0 || offset >= pdf.data.size()) {
    error = QStringLiteral("the cross-reference table is not where startxref says");
    return false;
  }
  const qint64 trailerAt = pdf.data.indexOf("trailer", offset);
  if (!pdf.data.mid(offset, 4).startsWith("xref") || trailerAt < 0) {
    error = QStringLiteral("no classic cross-reference table (an xref stream is not supported)");
    return false;
  }
  const qint64 trailerEnd = pdf.data.indexOf("startxref", trailerAt);
  const QByteArray trailer = pdf.data.mid(trailerAt, trailerEnd < 0 ? 512 : trailerEnd - trailerAt);
  if (const auto prev = number(trailer, R"(/Prev\s+(\d+))"))
    if (!readXref(pdf, *prev, depth + 1, error)) return false;
  // Only the outermost call, which reads the newest section, keeps its trailer.
  if (depth == 0) pdf.trailer = trailer;

  const QList<QByteArray> lines =
      pdf.data.mid(offset + 4, trailerAt - offset - 4).replace('\r', '\n').split('\n');
  int next = -1;
  for (const QByteArray& raw : lines) {
    // A line of two parts opens a subsection and gives its first object number; lines of three
    // parts are entries numbered upwards from there. After "3 2" the next two entries belong to
    // objects 3 and 4.
    const QList<QByteArray> parts = raw.simplified().split(' ');
    if (parts.size() == 2) {
      next = parts[0].toInt();
    } else if (parts.size() == 3 && next >= 0) {
      // A free entry also removes the offset an older section gave, so a deleted object stays
      // deleted.
      if (parts[2] == "n")
        pdf.offsets[next] = parts[0].toLongLong();
      else
        pdf.offsets.remove(next);
      ++next;
    }
  }
  return true;
}

bool readPdf(const QString& file, PdfFile& pdf, QString& error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read ") + file;
    return false;
  }
  pdf.data = f.readAll();
  if (!pdf.data.startsWith("%PDF-")) {
    error = file + QStringLiteral(" is not a PDF");
    return false;
  }
  // Each incremental update appends its own startxref, so the last one leads to the newest
  // section.
  const qint64 at = pdf.data.lastIndexOf("startxref");
  if (at < 0) {
    error = file + QStringLiteral(" has no startxref");
    return false;
  }
  pdf.startXref = number(pdf.data.mid(at, 64), R"(startxref\s+(\d+))").value_or(-1);
  return readXref(pdf, pdf.startXref, 0, error);
}

// The text of object n from "n 0 obj" to "endobj"; empty when it is not there.
QByteArray objectText(const PdfFile& pdf, int n) {
  const qint64 at = pdf.offsets.value(n, -1);
  if (at < 0) return {};
  const qint64 end = pdf.data.indexOf("endobj", at);
  return end < 0 ? QByteArray() : pdf.data.mid(at, end - at);
}

QList<int> references(const QByteArray& text) {
  QList<int> out;
  static const QRegularExpression ref(QStringLiteral(R"((\d+)\s+0\s+R)"));
  for (auto it = ref.globalMatch(QString::fromLatin1(text)); it.hasNext();)
    out << it.next().captured(1).toInt();
  return out;
}

// Walks the page tree depth first, which yields the pages in reading order; a bookmark's page is
// an index into this list. A node without /Kids counts as a page.
QList<int> pageObjects(const PdfFile& pdf) {
  const auto root = number(pdf.trailer, R"(/Root\s+(\d+)\s+0\s+R)");
  if (!root) return {};
  const auto pages = number(objectText(pdf, int(*root)), R"(/Pages\s+(\d+)\s+0\s+R)");
  if (!pages) return {};
  QList<int> out;
  std::function<void(int, int)> walk = [&](int node, int depth) {
    const QByteArray text = objectText(pdf, node);
    static const QRegularExpression kids(QStringLiteral(R"(/Kids\s*\[([^\]]*)\])"));
    const auto m = kids.match(QString::fromLatin1(text));
    if (!m.hasMatch() || depth > 16) {
      out << node;
      return;
    }
    for (int kid : references(m.captured(1).toLatin1())) walk(kid, depth + 1);
  };
  walk(int(*pages), 0);
  return out;
}

// A PDF text string in UTF-16BE with its byte-order mark, written in hexadecimal.
QByteArray textString(const QString& text) {
  // The text "A" becomes <FEFF0041>. Characters beyond 16 bits are already surrogate pairs in
  // QString and are written as two units.
  QByteArray bytes("\xFE\xFF", 2);
  for (const QChar c : text) {
    bytes += char(c.unicode() >> 8);
    bytes += char(c.unicode() & 0xFF);
  }
  return '<' + bytes.toHex().toUpper() + '>';
}

QByteArray ref(int n) {
  return QByteArray::number(n) + " 0 R";
}

}  // namespace

QList<int> PdfPageObjects(const QString& file) {
  PdfFile pdf;
  QString error;
  if (!readPdf(file, pdf, error)) return {};
  return pageObjects(pdf);
}

bool AddPdfOutline(const QString& file, const QList<PdfBookmark>& bookmarks, QString& error) {
  PdfFile pdf;
  if (!readPdf(file, pdf, error)) return false;
  const auto size = number(pdf.trailer, R"(/Size\s+(\d+))");
  const auto root = number(pdf.trailer, R"(/Root\s+(\d+)\s+0\s+R)");
  if (!size || !root) {
    error = file + QStringLiteral(": the trailer names no /Size or /Root");
    return false;
  }
  const QByteArray catalog = objectText(pdf, int(*root));
  // The last ">>" closes the outer dictionary, so nested dictionaries stay inside the copied part.
  const qint64 open = catalog.indexOf("<<"), close = catalog.lastIndexOf(">>");
  if (open < 0 || close < open || catalog.contains("/Outlines")) {
    error = file + QStringLiteral(": the document catalog cannot take an outline");
    return false;
  }
  const QList<int> pages = pageObjects(pdf);
  // Without bookmarks there is no first or last item to refer to, so the file stays unchanged and
  // this counts as success.
  if (bookmarks.isEmpty()) return true;

  // The tree: each bookmark's parent is the nearest one before it with a smaller level.
  const int n = int(bookmarks.size());
  // /Size is one more than the highest object number in use, so numbering from there meets no
  // existing object. With /Size 40 the outline is object 40 and the first bookmark 41.
  const int outlines = int(*size);
  auto objectOf = [&](int i) { return outlines + 1 + i; };
  // These hold indices into bookmarks, with -1 for none; objectOf turns them into object numbers.
  QList<int> parent(n, -1), level(n, 1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1), count(n, 0);
  int rootFirst = -1, rootLast = -1;
  for (int i = 0; i < n; ++i) {
    if (bookmarks[i].page < 0 || bookmarks[i].page >= pages.size()) {
      error = QStringLiteral("bookmark \"%1\" leads to page %2 of %3")
                  .arg(bookmarks[i].title)
                  .arg(bookmarks[i].page + 1)
                  .arg(pages.size());
      return false;
    }
    level[i] = qMax(1, bookmarks[i].level);
    // Climbs from the previous bookmark through its parents. For levels 1, 2, 3, 2 the last one
    // starts at index 2, passes index 1 and stops at 0, which becomes its parent, with index 1 as
    // its previous sibling.
    int p = i - 1;
    while (p >= 0 && level[p] >= level[i]) p = parent[p];
    parent[i] = p;
    const int sibling = p < 0 ? rootLast : last[p];
    prev[i] = sibling;
    if (sibling >= 0) next[sibling] = i;
    if (p < 0) {
      if (rootFirst < 0) rootFirst = i;
      rootLast = i;
    } else {
      if (first[p] < 0) first[p] = i;
      last[p] = i;
    }
    // Counts each bookmark in all its ancestors, not just its parent: levels 1, 2, 3, 2 give the
    // first a count of 3.
    for (int a = p; a >= 0; a = parent[a]) ++count[a];  // every item is shown open
  }

  QByteArray update = pdf.data.endsWith('\n') ? QByteArray() : QByteArray("\n");
  QList<QPair<int, qint64>> written;
  auto object = [&](int number, const QByteArray& body) {
    // The offset must be taken before the object is appended.
    written.append({number, pdf.data.size() + update.size()});
    update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(outlines, "<< /Type /Outlines /First " + ref(objectOf(rootFirst)) + " /Last " +
                       ref(objectOf(rootLast)) + " /Count " + QByteArray::number(n) + " >>");
  for (int i = 0; i < n; ++i) {
    QByteArray body = "<< /Title " + textString(bookmarks[i].title) + " /Parent " +
                      ref(parent[i] < 0 ? outlines : objectOf(parent[i]));
    if (prev[i] >= 0) body += " /Prev " + ref(objectOf(prev[i]));
    if (next[i] >= 0) body += " /Next " + ref(objectOf(next[i]));
    if (first[i] >= 0)
      body += " /First " + ref(objectOf(first[i])) + " /Last " + ref(objectOf(last[i])) + " /Count " +
              QByteArray::number(count[i]);
    body += " /Dest [" + ref(pages[bookmarks[i].page]) + " /XYZ 0 " +
            QByteArray::number(bookmarks[i].top, 'f', 2) + " null] >>";
    object(objectOf(i), body);
  }
  QByteArray entries = "/Outlines " + ref(outlines) + '\n';
  if (!catalog.contains("/PageMode")) entries += "/PageMode /UseOutlines\n";
  // The catalog keeps its number, so the new copy replaces the old one. It must be written last:
  // the cross-reference code below takes it from written.last() and the outline objects from the
  // first n + 1 entries.
  object(int(*root), catalog.mid(open, close - open) + entries + ">>");

  // The cross-reference section of the update: the catalog, then the new objects in one run.
  const qint64 xref = pdf.data.size() + update.size();
  // An entry must be exactly 20 bytes, including the two-byte line end, because readers compute
  // its position.
  auto entry = [](qint64 offset) {
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
  };
  update += "xref\n" + QByteArray::number(*root) + " 1\n" + entry(written.last().second);
  update += QByteArray::number(outlines) + ' ' + QByteArray::number(n + 1) + '\n';
  for (int i = 0; i < n + 1; ++i) update += entry(written[i].second);
  QByteArray trailer =
      "trailer\n<< /Size " + QByteArray::number(outlines + n + 1) + " /Root " + ref(int(*root));
  // Readers take these from the newest trailer, so /Info and /ID are carried over.
  if (const auto info = number(pdf.trailer, R"(/Info\s+(\d+)\s+0\s+R)"))
    trailer += " /Info " + ref(int(*info));
  static const QRegularExpression id(QStringLiteral(R"(/ID\s*\[[^\]]*\])"));
  if (const auto m = id.match(QString::fromLatin1(pdf.trailer)); m.hasMatch())
    trailer += ' ' + m.captured(0).toLatin1();
  trailer += " /Prev " + QByteArray::number(pdf.startXref) + " >>\nstartxref\n" + QByteArray::number(xref) +
             "\n%%EOF\n";
  update += trailer;

  // QSaveFile replaces the target only on commit, so a failed write leaves the original file in
  // place.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(pdf.data) != pdf.data.size() ||
      out.write(update) != update.size() || !out.commit()) {
    error = QStringLiteral("cannot write ") + file;
    return false;
  }
  return true;
}
