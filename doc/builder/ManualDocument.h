#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ManualShots.h"

class QTextDocument;

// A heading of the manual as laid out: its level (1 for a chapter), text, page (1 for the first) and
// height on its page in points from the bottom edge.
struct ManualHeading {
  int level = 1;
  QString title;
  int page = 0;
  double top = 0;
};

// How the manual was laid out: the pages, the table of contents (first and last page, 0 without one;
// its entries are the headings), and the page rules that could not be kept (see ManualPagination.h).
struct ManualLayout {
  int pages = 0;
  int contentsFirst = 0;
  int contentsLast = 0;
  ManualHeading contents;  // the heading of the contents, a bookmark of its own
  QList<ManualHeading> headings;
  QStringList faults;
};

// The manual of one language: its Markdown text with the program's pictures, laid out on A4 pages and
// written as a PDF with Qt's own document and PDF classes, with a table of contents and the PDF's
// bookmarks (outline).
//
// The text names pictures as "![Caption](shot:NAME)" on a line of their own, NAME being one of a
// picture's names (alternatives separated by "|"). A picture that the program did not offer is left
// out with its line. The line "@@further-shots TITLE" becomes a chapter TITLE with every picture the text
// did not name, so that pages added to the program later still appear in the manual. The line
// "@@contents" becomes the table of contents under the heading contentsTitle: the chapters and their
// sections with their pages (without that line it stands before the first chapter after the title).
class ManualDocument {
 public:
  ManualDocument(const QString& markdown, const QList<ManualShot>& shots, const QString& contentsTitle);

  // The Markdown after the picture lines were resolved; images carry the file URL of their picture.
  // captions, when given, receives the captions written under the pictures.
  QString Resolved(QSet<QString>* captions = nullptr) const;
  // Writes the PDF with the given document title; false and the reason in error when that fails.
  bool WritePdf(const QString& file, const QString& title, ManualLayout& layout, QString& error) const;

 private:
  void Fill(QTextDocument& doc) const;

  QString mMarkdown;
  QList<ManualShot> mShots;
  QString mContentsTitle;
};
