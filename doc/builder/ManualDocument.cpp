#include "ManualDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// Widest picture on an A4 page with the margins below, in pixels of 96 per inch.
constexpr int kMaxImageWidth = 590;
constexpr double kPageMarginMm = 5.0;  // the document adds its own 2 cm inside this

const QRegularExpression kShotLine(QStringLiteral(R"(^\s*!\[([^\]]*)\]\(shot:([^)\s]+)\)\s*$)"));
const QString kFurtherShots = QStringLiteral("@@further-shots");

QString imageUrl(const ManualShot& shot) {
  return QUrl::fromLocalFile(QFileInfo(shot.file).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Tables get thin collapsed borders and some room in their cells.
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
      table->setFormat(format);
    }
    formatTables(child);
  }
}

QString imageMarkdown(const QString& caption, const ManualShot& shot) {
  QString text = QStringLiteral("![%1](%2)\n\n").arg(caption, imageUrl(shot));
  if (!caption.isEmpty()) text += QLatin1Char('*') + caption + QStringLiteral("*\n");
  return text;
}

bool hasImage(const QTextBlock& block) {
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

// A heading whose picture would start the next page moves to that page with it. The pages are laid out
// here as the PDF lays them out: the printable part of the page and the document's own 2 cm margins.
void keepHeadingsWithPictures(QTextDocument& doc) {
  constexpr double kPxPerMm = 96.0 / 25.4;
  const QSizeF page((210.0 - 2 * kPageMarginMm) * kPxPerMm, (297.0 - 2 * kPageMarginMm) * kPxPerMm);
  const QTextFrameFormat original = doc.rootFrame()->frameFormat();
  QTextFrameFormat margins = original;
  margins.setMargin(20.0 * kPxPerMm);
  doc.rootFrame()->setFrameFormat(margins);
  doc.setPageSize(page);
  for (int pass = 0; pass < 5; ++pass) {
    bool moved = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      const QTextBlock next = block.next();
      if (block.blockFormat().headingLevel() < 2 || !next.isValid() || !hasImage(next)) continue;
      const auto* layout = doc.documentLayout();
      const int headingPage = int(layout->blockBoundingRect(block).top() / page.height());
      const int picturePage = int(layout->blockBoundingRect(next).bottom() / page.height());
      if (headingPage == picturePage) continue;
      QTextBlockFormat format = block.blockFormat();
      if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(block).setBlockFormat(format);
      moved = true;
      break;  // the pages after it have changed
    }
    if (!moved) break;
  }
  doc.setPageSize(QSizeF());
  doc.rootFrame()->setFrameFormat(original);
}

}  // namespace

ManualDocument::ManualDocument(const QString& markdown, const QList<ManualShot>& shots)
    : mMarkdown(markdown), mShots(shots) {
  mMarkdown.replace(QStringLiteral("{{version}}"), QStringLiteral(SENDARO_VERSION));
}

QString ManualDocument::Resolved() const {
  const QStringList lines = mMarkdown.split(QLatin1Char('\n'));
  auto find = [&](const QString& names) -> int {
    for (const QString& name : names.split(QLatin1Char('|')))
      for (int i = 0; i < mShots.size(); ++i)
        if (mShots[i].names.contains(name)) return i;
    return -1;
  };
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
        out << imageMarkdown(m.captured(1).trimmed(), mShots[i]);
      }
      continue;
    }
    if (line.startsWith(kFurtherShots)) {
      QStringList further;
      for (int i = 0; i < mShots.size(); ++i)
        if (!used.contains(i)) further << imageMarkdown(mShots[i].caption, mShots[i]);
      if (!further.isEmpty())
        out << QStringLiteral("# ") + line.mid(kFurtherShots.size()).trimmed() + QLatin1Char('\n') << further;
      continue;
    }
    out << line;
  }
  return out.join(QLatin1Char('\n'));
}

void ManualDocument::Fill(QTextDocument& doc) const {
  doc.setMarkdown(Resolved());
  formatTables(doc.rootFrame());

  bool firstChapter = true;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    // Every chapter after the title starts on a new page.
    if (blockFormat.headingLevel() == 1) {
      if (!firstChapter) {
        blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(blockFormat);
      }
      firstChapter = false;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat image = fragment.charFormat().toImageFormat();
      const QImage picture(QUrl(image.name()).toLocalFile());
      if (picture.isNull()) continue;
      const double width = qMin<double>(picture.width(), kMaxImageWidth);
      image.setWidth(width);
      image.setHeight(width * picture.height() / picture.width());
      QTextCursor select(&doc);
      select.setPosition(fragment.position());
      select.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      select.setCharFormat(image);
      blockFormat.setAlignment(Qt::AlignHCenter);
      cursor.setBlockFormat(blockFormat);
    }
  }
  keepHeadingsWithPictures(doc);
}

bool ManualDocument::WritePdf(const QString& file, const QString& title, QString& error) const {
  QTextDocument doc;
  QFont font = doc.defaultFont();
  font.setPointSizeF(10);
  doc.setDefaultFont(font);
  Fill(doc);

  {
    QPdfWriter writer(file);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Sendaro CANopen " SENDARO_VERSION));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                          QPageLayout::Millimeter);
    doc.print(&writer);
  }
  if (QFileInfo(file).size() == 0) {
    error = QStringLiteral("nothing was written to ") + file;
    return false;
  }
  return true;
}
