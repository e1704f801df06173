#pragma once

#include <QList>
#include <QString>

#include "ManualShots.h"

class QTextDocument;

// The manual of one language: its Markdown text with the program's pictures, laid out on A4 pages and
// written as a PDF with Qt's own document and PDF classes.
//
// The text names pictures as "![Caption](shot:NAME)" on a line of their own, NAME being one of a
// picture's names (alternatives separated by "|"). A picture that the program did not offer is left
// out with its line. The line "@@further-shots TITLE" becomes a chapter TITLE with every picture the text
// did not name, so that pages added to the program later still appear in the manual.
class ManualDocument {
 public:
  ManualDocument(const QString& markdown, const QList<ManualShot>& shots);

  // The Markdown after the picture lines were resolved; images carry the file URL of their picture.
  QString Resolved() const;
  // Writes the PDF with the given document title; false and the reason in error when that fails.
  bool WritePdf(const QString& file, const QString& title, QString& error) const;

 private:
  void Fill(QTextDocument& doc) const;

  QString mMarkdown;
  QList<ManualShot> mShots;
};
