/*
 * Turns the manual's Markdown and a set of screenshots into a paginated PDF with a table of
 * contents and bookmarks. Resolved swaps the picture and marker lines for plain Markdown, Fill
 * loads that into a QTextDocument and formats it, and WritePdf lays it out, settles the page
 * numbers, paints the pages and hands the bookmarks to AddPdfOutline. The steps talk to each other
 * through custom properties on the block formats, which mark listed headings, contents cells,
 * captions and lead-in lines. Their order matters: the paint device is set before Fill, and the
 * bookmarks are added once the writer has closed the file.
 */
#include "ManualDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "ManualPagination.h"
#include "PdfOutline.h"

namespace {

// Widest picture on an A4 page with the margins below, in pixels of 96 per inch.
constexpr int kMaxImageWidth = 590;
constexpr double kPageMarginMm = 5.0;  // the printable part of the page; the text keeps 2 cm inside it
// 20 mm inside the 5 mm page margin puts the text 25 mm from the paper's edge. That leaves 210 - 2
// * 25 = 160 mm of width, about 605 pixels at 96 per inch, so a picture of 590 fits.
constexpr double kTextMarginMm = 20.0;
constexpr int kResolution = 300;
constexpr double kPxPerMm96 = 96.0 / 25.4;  // the document's own units (fonts and pictures are scaled)

// Marks of the table of contents: its heading, the headings it lists (value: the entry's number) and
// the cells of their pages (the same number).
constexpr int kContentsHeading = QTextFormat::UserProperty + 10;
// These numbers share the block formats with kCaption and kKeepWithNext of ManualPagination, so
// all of them must stay different from one another.
constexpr int kContentsEntry = QTextFormat::UserProperty + 11;
constexpr int kContentsNumber = QTextFormat::UserProperty + 12;
// Headings deeper than this are neither in the contents nor bookmarks.
constexpr int kContentsDepth = 3;

// Matches a line that holds nothing but ![caption](shot:name). The second capture may list
// alternatives, as in shot:a|b, but no spaces.
const QRegularExpression kShotLine(QStringLiteral(R"(^\s*!\[([^\]]*)\]\(shot:([^)\s]+)\)\s*$)"));
// Whatever follows this mark on its line becomes the heading of the chapter of unplaced pictures.
const QString kFurtherShots = QStringLiteral("@@further-shots");
const QString kContents = QStringLiteral("@@contents");

// The path is made absolute and percent-encoded because a space would end the link target in
// Markdown.
QString imageUrl(const ManualShot& shot) {
  return QUrl::fromLocalFile(QFileInfo(shot.file).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Tables get thin collapsed borders, some room in their cells, and their header row again on every
// page they continue on.
void formatTables(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat format = table->format();
      format.setBorderCollapse(true);
      format.setBorder(1);
      format.setBorderBrush(QColor(0xA0, 0xA0, 0xA0));
      format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      format.setCellPadding(3);
      format.setCellSpacing(0);
      format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      // A table of a header and one row gets no repeated header; from three rows on it does.
      if (table->rows() > 2) format.setHeaderRowCount(1);
      table->setFormat(format);
    }
    // Tables inside table cells are child frames too, so the walk goes down into every frame.
    formatTables(child);
  }
}

// Writes the picture as a paragraph of its own and the caption as an italic one after it. The
// caption's simplified text goes into captions, by which Fill recognises that paragraph again;
// captions may be null.
QString imageMarkdown(const QString& caption, const ManualShot& shot, QSet<QString>* captions) {
  QString text = QStringLiteral("![%1](%2)\n\n").arg(caption, imageUrl(shot));
  if (!caption.isEmpty()) {
    text += QLatin1Char('*') + caption + QStringLiteral("*\n");
    if (captions) captions->insert(caption.simplified());
  }
  return text;
}

bool hasImage(const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

bool italic(const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (!it.fragment().charFormat().fontItalic()) return false;
  // A block without any text fragment does not count as italic.
  return block.begin() != block.end();
}

// Selects from the block's start to its end and types over it, so the block format with its marks
// survives and just the characters change.
void replaceBlockText(const QTextBlock& block, const QString& text, const QTextCharFormat& format) {
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(text, format);
}

// Replaces the line "@@contents" by the heading title and a table of the headings after it, one row
// each: the heading indented by its level, and an empty cell for its page.
void insertContents(QTextDocument& doc, const QString& title) {
  QTextBlock marker;
  QTextBlock sectionHeading;
  int entries = 0;
  struct Entry {
    int level;
    QString text;
  };
  QList<Entry> list;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    // Headings before the marker, such as the manual's title, are passed over and stay out of the
    // contents.
    if (!marker.isValid()) {
      if (block.text().trimmed() == kContents) marker = block;
      continue;
    }
    const int level = block.blockFormat().headingLevel();
    if (level < 1 || level > kContentsDepth) continue;
    if (level == 2 && !sectionHeading.isValid()) sectionHeading = block;
    QTextBlockFormat mark;
    // The entry number equals the heading's index in list, since both grow together. The page
    // cells get the same number below, which is how a page finds its row.
    mark.setProperty(kContentsEntry, entries++);
    QTextCursor(block).mergeBlockFormat(mark);
    list.append({level, block.text().simplified()});
  }
  if (!marker.isValid()) return;

  // The heading looks like a section heading of the text.
  QTextBlockFormat headingFormat =
      sectionHeading.isValid() ? sectionHeading.blockFormat() : QTextBlockFormat(marker.blockFormat());
  // The copied section heading already carries an entry mark from the loop above. Left in, the
  // contents heading would count as that entry itself.
  headingFormat.clearProperty(kContentsEntry);
  headingFormat.setProperty(kContentsHeading, true);
  QTextCharFormat headingChars =
      sectionHeading.isValid() ? sectionHeading.begin().fragment().charFormat() : marker.charFormat();
  if (!sectionHeading.isValid()) headingChars.setFontWeight(QFont::Bold);
  QTextCursor cursor(marker);
  cursor.setBlockFormat(headingFormat);
  replaceBlockText(marker, title, headingChars);
  // insertTable returns null for zero rows, so a manual without headings gets just the contents
  // title.
  if (list.isEmpty()) return;

  cursor.movePosition(QTextCursor::EndOfBlock);
  QTextTableFormat tableFormat;
  tableFormat.setBorder(0);
  tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_None);
  tableFormat.setCellPadding(1);
  tableFormat.setCellSpacing(0);
  tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  tableFormat.setColumnWidthConstraints(
      {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
  QTextTable* table = cursor.insertTable(int(list.size()), 2, tableFormat);
  // Qt scales a block's top margin to the paint device, its left margin not: 5 mm per level.
  const QPaintDevice* device = doc.documentLayout()->paintDevice();
  // At 300 dots per inch this is 5 / 25.4 * 300, about 59 pixels: level 2 is indented by 59 and
  // level 3 by 118.
  const double indent = 5.0 / 25.4 * (device ? device->logicalDpiX() : 96);
  for (int r = 0; r < list.size(); ++r) {
    QTextCharFormat chars;
    chars.setFontWeight(list[r].level == 1 ? QFont::Bold : QFont::Normal);
    QTextBlockFormat entryFormat;
    entryFormat.setLeftMargin((list[r].level - 1) * indent);
    entryFormat.setTopMargin(list[r].level == 1 && r > 0 ? 6.0 : 0.0);
    QTextCursor text = table->cellAt(r, 0).firstCursorPosition();
    text.setBlockFormat(entryFormat);
    text.insertText(list[r].text, chars);
    // Copying the entry's format keeps its top margin, so the page number stands level with the
    // heading's text.
    QTextBlockFormat numberFormat = entryFormat;
    numberFormat.setLeftMargin(0);
    numberFormat.setAlignment(Qt::AlignRight);
    numberFormat.setProperty(kContentsNumber, r);
    QTextCursor number = table->cellAt(r, 1).firstCursorPosition();
    number.setBlockFormat(numberFormat);
    // The cell is still empty, so the weight is kept as its character format until writeEntryPages
    // fills it.
    number.setCharFormat(chars);
  }
  // The block that follows the table took the heading's format: it becomes an empty plain one.
  QTextCursor after = table->lastCursorPosition();
  after.movePosition(QTextCursor::NextBlock);
  // Without this reset WritePdf would meet a second block marked as contents heading, and its
  // empty text and position would replace the real one.
  if (after.block().text().isEmpty() && after.blockFormat().hasProperty(kContentsHeading)) {
    after.setBlockFormat(QTextBlockFormat());
    after.setBlockCharFormat(QTextCharFormat());
  }
}

// The page (1 for the first) of each listed heading, by entry number.
QList<int> entryPages(const QTextDocument& doc) {
  QList<int> pages;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QVariant entry = block.blockFormat().property(kContentsEntry);
    if (!entry.isValid()) continue;
    const int i = entry.toInt();
    // The list grows to fit the highest entry number met, so pages[i] is valid for each heading in
    // any order.
    if (pages.size() <= i) pages.resize(i + 1);
    pages[i] = ManualPagination::PageOf(doc, block) + 1;
  }
  return pages;
}

void writeEntryPages(QTextDocument& doc, const QList<int>& pages) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QVariant entry = block.blockFormat().property(kContentsNumber);
    if (!entry.isValid() || entry.toInt() >= pages.size()) continue;
    QTextCharFormat chars = block.charFormat();
    // On later rounds the cell holds a number already, and the format is taken from it so that
    // bold entries stay bold.
    if (block.begin() != block.end()) chars = block.begin().fragment().charFormat();
    replaceBlockText(block, QString::number(pages[entry.toInt()]), chars);
  }
}

}  // namespace

ManualDocument::ManualDocument(const QString& markdown, const QList<ManualShot>& shots,
                               const QString& contentsTitle)
    : mMarkdown(markdown), mShots(shots), mContentsTitle(contentsTitle) {
  // Replaced before any parsing, so the placeholder works in headings and picture lines as well.
  mMarkdown.replace(QStringLiteral("{{version}}"), QStringLiteral(SENDARO_VERSION));
}

// Returns the Markdown with each picture line replaced by its screenshot and the contents marker
// in place. A picture line whose name matches no shot, or whose shot was placed before, is
// dropped.
QString ManualDocument::Resolved(QSet<QString>* captions) const {
  QStringList lines = mMarkdown.split(QLatin1Char('\n'));
  // Without its line, the contents stand before the first chapter after the title.
  bool contents = false;
  for (const QString& line : lines) contents = contents || line.trimmed() == kContents;
  int chapters = 0;
  for (int i = 0; i < lines.size() && !contents; ++i)
    if (lines[i].startsWith(QLatin1String("# ")) && ++chapters == 2) {
      // Both inserts go to the same index, so the order becomes marker, empty line, chapter. The
      // empty line keeps the marker a paragraph of its own, which insertContents needs to find it.
      lines.insert(i, QString());
      lines.insert(i, kContents);
      contents = true;
    }

  // Tries the alternatives from left to right: for a|b, a shot named b is taken only when none is
  // named a. Returns -1 when none fits.
  auto find = [&](const QString& names) -> int {
    for (const QString& name : names.split(QLatin1Char('|')))
      for (int i = 0; i < mShots.size(); ++i)
        if (mShots[i].names.contains(name)) return i;
    return -1;
  };
  // Collected over the whole text first, so a shot placed after the further-shots line is not
  // repeated in that chapter.
  QSet<int> used;
  for (const QString& line : lines)
    if (const auto m = kShotLine.match(line); m.hasMatch())
      if (const int i = find(m.captured(2)); i >= 0) used.insert(i);

  QStringList out;
  QSet<int> placed;
  for (const QString& line : lines) {
    if (const auto m = kShotLine.match(line); m.hasMatch()) {
      const int i = find(m.captured(2));
      if (i >= 0 && !placed.contains(i)) {
        placed.insert(i);
        out << imageMarkdown(m.captured(1).trimmed(), mShots[i], captions);
      }
      continue;
    }
    if (line.startsWith(kFurtherShots)) {
      QStringList further;
      for (int i = 0; i < mShots.size(); ++i)
        if (!used.contains(i)) further << imageMarkdown(mShots[i].caption, mShots[i], captions);
      // With no pictures left over, the chapter's heading is left out too.
      if (!further.isEmpty())
        out << QStringLiteral("# ") + line.mid(kFurtherShots.size()).trimmed() + QLatin1Char('\n') << further;
      continue;
    }
    out << line;
  }
  return out.join(QLatin1Char('\n'));
}

// Loads the resolved Markdown and then goes through the blocks once. Each block's format is
// copied, changed and written back at the end of its turn. The contents come last, so their table
// escapes the borders of formatTables and their heading is not taken for a chapter.
void ManualDocument::Fill(QTextDocument& doc) const {
  QSet<QString> captions;
  doc.setMarkdown(Resolved(&captions));
  formatTables(doc.rootFrame());

  bool firstChapter = true;
  bool afterImage = false;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    const bool image = hasImage(block);
    // Every chapter after the title starts on a new page.
    if (blockFormat.headingLevel() == 1) {
      if (!firstChapter) blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      firstChapter = false;
    }
    // Only the block directly after a picture can be its caption. The italic test also accepts
    // captions written by hand in the text.
    if (afterImage && !image && (captions.contains(block.text().simplified()) || italic(block))) {
      blockFormat.setProperty(ManualPagination::kCaption, true);
      blockFormat.setAlignment(Qt::AlignHCenter);
    }
    // A line that leads in to what follows ("The menus:") stays with it.
    const QString text = block.text().trimmed();
    // Headings, list items and paragraphs with forced line breaks are left out of this rule.
    if (blockFormat.headingLevel() == 0 && !image && text.endsWith(QLatin1Char(':')) && !block.textList() &&
        !text.contains(QChar::LineSeparator))
      blockFormat.setProperty(ManualPagination::kKeepWithNext, true);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat imageFormat = fragment.charFormat().toImageFormat();
      const QImage picture(QUrl(imageFormat.name()).toLocalFile());
      // A picture that cannot be loaded keeps its format, which also avoids dividing by a width of
      // zero below.
      if (picture.isNull()) continue;
      // Wide pictures shrink in proportion and small ones are not enlarged: 1180 x 800 becomes 590
      // x 400.
      const double width = qMin<double>(picture.width(), kMaxImageWidth);
      imageFormat.setWidth(width);
      imageFormat.setHeight(width * picture.height() / picture.width());
      QTextCursor select(&doc);
      select.setPosition(fragment.position());
      select.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      select.setCharFormat(imageFormat);
      blockFormat.setAlignment(Qt::AlignHCenter);
    }
    cursor.setBlockFormat(blockFormat);
    afterImage = image;
  }
  insertContents(doc, mContentsTitle);
}

// Fills layout with what ended up on which page, for the caller to inspect. On failure it returns
// false with error set, and layout may be partly filled by then.
bool ManualDocument::WritePdf(const QString& file, const QString& title, ManualLayout& layout,
                              QString& error) const {
  layout = ManualLayout();
  QList<PdfBookmark> bookmarks;
  {
    QPdfWriter writer(file);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Sendaro CANopen " SENDARO_VERSION));
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                          QPageLayout::Millimeter);

    // The document is laid out for the PDF itself, in its pixels: the pages that the rules and the
    // contents see are the pages that are written.
    QTextDocument doc;
    QFont font = doc.defaultFont();
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    // Has to come before Fill, because insertContents reads the device's resolution for its
    // indents.
    doc.documentLayout()->setPaintDevice(&writer);
    Fill(doc);
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(kTextMarginMm * kPxPerMm96);  // scaled to the PDF's pixels by the layout
    doc.rootFrame()->setFrameFormat(frame);
    const QSizeF page(writer.width(), writer.height());
    doc.setPageSize(page);

    ManualPagination::Apply(doc);
    QList<int> written;
    // Writing the numbers can shift the text, so pages are read again until they match what was
    // written, four rounds at most. If [3, 5] is written and then read back, the loop ends; if [3,
    // 6] comes back, that is written and checked in turn.
    for (int round = 0; round < 4; ++round) {
      const QList<int> pages = entryPages(doc);
      if (pages == written) break;
      writeEntryPages(doc, pages);
      written = pages;
      ManualPagination::Apply(doc);
    }
    // What the pages hold now, checked once more as they will be written.
    layout.faults = ManualPagination::Check(doc) + ManualPagination::ShortPages(doc);

    // Headings, contents and bookmarks. A bookmark shows its heading a little below the window's top.
    const double pagePoints = writer.pageLayout().fullRectPoints().height();
    const double marginPoints = kPageMarginMm * 72.0 / 25.4;
    auto top = [&](const QTextBlock& block, int pageIndex) {
      // TopOf counts from the start of the whole document, so the pages before this one are taken
      // off.
      const double y = ManualPagination::TopOf(doc, block) - pageIndex * page.height();
      // PDF heights run upwards from the paper's bottom, in points. On an A4 page of 842 points, a
      // heading 236 pixels down gives 842 - 14.2 - 56.6 + 6, about 777. The cap keeps the target
      // on the page.
      return qMin(pagePoints, pagePoints - marginPoints - y * 72.0 / kResolution + 6.0);
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      const QTextBlockFormat format = block.blockFormat();
      const int pageIndex = ManualPagination::PageOf(doc, block);
      if (format.hasProperty(kContentsEntry)) {
        layout.headings.append(
            {format.headingLevel(), block.text().simplified(), pageIndex + 1, top(block, pageIndex)});
      } else if (format.hasProperty(kContentsHeading)) {
        layout.contents = {1, block.text().simplified(), pageIndex + 1, top(block, pageIndex)};
      } else if (format.hasProperty(kContentsNumber)) {
        // The first page cell sets the start and each later one moves the end, giving the range of
        // pages the contents cover.
        if (layout.contentsFirst == 0) layout.contentsFirst = pageIndex + 1;
        layout.contentsLast = pageIndex + 1;
      }
    }
    // Pages in layout count from 1 and those in bookmarks from 0, hence the - 1 here and below.
    if (layout.contents.page > 0)
      bookmarks.append({1, layout.contents.title, layout.contents.page - 1, layout.contents.top});
    for (const ManualHeading& h : layout.headings) bookmarks.append({h.level, h.title, h.page - 1, h.top});

    // The pages, each with the title and its number below the text.
    QPainter painter;
    if (!painter.begin(&writer)) {
      error = QStringLiteral("cannot write ") + file;
      return false;
    }
    layout.pages = doc.pageCount();
    const double margin = kTextMarginMm * kResolution / 25.4;
    QFont footer = font;
    footer.setPointSizeF(8);
    for (int p = 0; p < layout.pages; ++p) {
      if (p > 0) writer.newPage();
      painter.save();
      // The document is one tall strip in which page p starts at p * page.height(). The painter is
      // shifted up by that much and clipped, so just this page's slice is drawn.
      const QRectF view(0, p * page.height(), page.width(), page.height());
      painter.translate(0, -view.top());
      painter.setClipRect(view);
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = view;
      context.palette.setColor(QPalette::Text, Qt::black);
      doc.documentLayout()->draw(&painter, context);
      // Undoes the shift and the clip, since the footer is placed in coordinates of the single
      // page.
      painter.restore();

      painter.setFont(footer);
      painter.setPen(QColor(0x70, 0x70, 0x70));
      // The line starts 12 mm above the bottom of the printable area and is 6 mm high, so it lies
      // within the 20 mm text margin and clear of the text.
      const QRectF line(margin, page.height() - margin * 0.6, page.width() - 2 * margin, margin * 0.3);
      painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
      painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QString::number(p + 1));
    }
    painter.end();
  }
  // The writer went out of scope above, so the file is closed by now. A missing file also reports
  // size 0.
  if (QFileInfo(file).size() == 0) {
    error = QStringLiteral("nothing was written to ") + file;
    return false;
  }
  return AddPdfOutline(file, bookmarks, error);
}
