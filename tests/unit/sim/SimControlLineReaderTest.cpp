// The bus server's input cut into control lines.

#include <gtest/gtest.h>

#include "sim/SimControlLineReader.h"

namespace {

using Reader = sim::SimControlLineReader;

// Feeds the input in pieces of the given size and gives each line as its text or "<too long>".
QStringList Lines(const QByteArray& input, qsizetype piece) {
  Reader reader;
  QStringList out;
  auto take = [&](const QList<Reader::Line>& lines) {
    for (const auto& l : lines) out << (l.tooLong ? QStringLiteral("<too long>") : l.text);
  };
  for (qsizetype i = 0; i < input.size(); i += piece)
    take(reader.feed(QByteArrayView(input).sliced(i, std::min(piece, input.size() - i))));
  take(reader.finish());
  return out;
}

TEST(SimControlLineReader, LinesWhateverThePieces) {
  const QByteArray longest(Reader::kMaxLine, 'a');
  const QByteArray input = "list\r\nreset 7\n\n" + longest + "\r\n" + longest + "b\nfault 1 babble";
  const QStringList expected = {"list",       "reset 7",       "", QString::fromLatin1(longest),
                                "<too long>", "fault 1 babble"};
  for (qsizetype piece : {1, 2, 7, 1000, 4096, 100000}) EXPECT_EQ(Lines(input, piece), expected) << piece;
}

TEST(SimControlLineReader, AnOverlongLineIsOneBadLine) {
  QByteArray words;
  while (words.size() < 200000) words += "reset 7 ";
  for (qsizetype piece : {1000, 4096, 65536})
    EXPECT_EQ(Lines(words + "\nlist\n" + words, piece), (QStringList{"<too long>", "list", "<too long>"}))
        << piece;
}

}  // namespace
