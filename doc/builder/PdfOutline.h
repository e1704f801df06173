#pragma once

#include <QList>
#include <QString>

// One bookmark of a PDF's outline: its level (1 for a chapter), its text, the page it leads to (0 for the
// first page) and the height on that page, in points from the bottom edge, to show at the top.
struct PdfBookmark {
  int level = 1;
  QString title;
  int page = 0;
  double top = 0;
};

// Qt's PDF writer (Qt 6.4) cannot write an outline. This adds one to a PDF that Qt wrote, as an
// incremental update (ISO 32000-1, 7.5.6): the outline's objects, the document catalog again with
// /Outlines and /PageMode /UseOutlines, a cross-reference section for these objects and a trailer
// pointing back to the original one. Nothing of the original file is changed; readers that ignore the
// update still see the original document.
//
// The file must have a classic cross-reference table (Qt writes one). A level deeper than the one
// before it by more than one is taken as one deeper. False and the reason in error when the file cannot
// be read, is not such a PDF, or a page is out of range; the file is then left as it was.
bool AddPdfOutline(const QString& file, const QList<PdfBookmark>& bookmarks, QString& error);

// The object numbers of the pages of a PDF written by Qt (as AddPdfOutline finds them), in page order;
// empty when the file cannot be read.
QList<int> PdfPageObjects(const QString& file);
