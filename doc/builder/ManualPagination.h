#pragma once

#include <QStringList>
#include <QTextFormat>

class QTextBlock;
class QTextDocument;

// The page rules of the manual, on a QTextDocument laid out on pages (its page size set). Qt's layout
// breaks pages line by line and knows neither "keep with next" nor widows and orphans; these rules move
// headings, pictures and paragraphs to the next page (a page break before them) until
//
//  - a heading, and a lead-in line that ends in ":" (set with kKeepWithNext), is on the page of the
//    first line of what follows it, and of a picture that follows it on the page of its caption;
//  - a picture is on the page of its caption (the block after it, set with kCaption);
//  - a paragraph or table that runs over a page end leaves at least two lines (rows) on each page;
//  - a table row goes to the next page whole (Qt would break it between the lines of its cells);
//  - no page holds a single line of text.
//
// A rule that a page break cannot mend (what must stay together is taller than a page, or already starts
// its page) stays broken and is reported.
namespace ManualPagination {

// Block properties for the rules.
constexpr int kCaption = QTextFormat::UserProperty + 1;
constexpr int kKeepWithNext = QTextFormat::UserProperty + 2;

// Moves content to following pages until the rules hold; returns the rules that could not be kept, one
// line each ("page N: ...").
QStringList Apply(QTextDocument& doc);
// The rules that do not hold, without changing anything.
QStringList Check(const QTextDocument& doc);
// The pages that hold fewer than kMinLines lines of text (a table row by its tallest cell) and are not at
// least half filled by pictures, one line each ("page N: ..."). A short page comes from the text itself
// (a chapter's end, a picture that went to the next page): no page break mends it.
constexpr int kMinLines = 8;
QStringList ShortPages(const QTextDocument& doc);

// The page (0 for the first) of the block's first line, and its top in the document.
int PageOf(const QTextDocument& doc, const QTextBlock& block);
double TopOf(const QTextDocument& doc, const QTextBlock& block);

}  // namespace ManualPagination
