#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Qt's event loop and plugins (the virtual CAN bus, the bus server) need an application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
