// libFuzzer target for the control lines of "sim serve": any input is what arrives on its standard
// input, in pieces of the sizes the first byte chooses. Every line is run against the demo bus.
// Lines must never exceed the limit, and no line may crash the simulation or throw.
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/SimControl.h"
#include "sim/SimControlLineReader.h"
#include "sim/Simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] * 37;
  const QByteArrayView input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  sim::Simulation& simulation = sim::Simulation::instance();
  simulation.configure(QString());
  sim::SimControlLineReader reader;
  qsizetype lines = 0;
  auto run = [&](const QList<sim::SimControlLineReader::Line>& out) {
    for (const auto& line : out) {
      ++lines;
      if (line.tooLong) {
        if (!line.text.isEmpty()) std::abort();
        continue;
      }
      if (line.text.toLocal8Bit().size() > sim::SimControlLineReader::kMaxLine || line.text.contains(u'\n'))
        std::abort();
      (void)sim::RunSimControl(simulation, line.text);
    }
  };
  for (qsizetype i = 0; i < input.size(); i += piece) {
    const QByteArrayView part = input.sliced(i, std::min(piece, input.size() - i));
    run(reader.feed(part));
  }
  run(reader.finish());
  // One line per line break, and one more for text after the last.
  const qsizetype breaks = input.count('\n');
  if (lines != breaks + (input.isEmpty() || input.endsWith('\n') ? 0 : 1)) std::abort();
  simulation.clear();
  return 0;
}
