// A program that opens a channel, reads one object of node 1 in a job and ends without closing the
// channel: its bus thread still reads when main returns, as in the desktop program when its window goes.
// The exit must leave that thread and the channel to the bus's own shutdown (a test runs this program,
// also under the sanitizers).
//
//   sendaro_bus_exit_probe CHANNEL        exit 0: answered, 3: no answer, 1: CAN Init failed

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "common/QtCanLogging.h"
#include "jobs/tJobRunner.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SilenceQtCanLogging();
  if (argc < 2) return 2;
  PcanDriver::process().setChannel(QString::fromLocal8Bit(argv[1]));
  tCANopenPEAK can;
  can.mNodeID = 1;
  can.mTimeout = 1000;
  if (can.Init(3, 0, 0, 0) != CAN_ERR_OK) {
    std::fprintf(stderr, "CAN Init failed: %s\n", qPrintable(PcanDriver::process().lastErrorText()));
    return 1;
  }
  int rc = 3;
  tJobRunner jobs;
  jobs.post(
      &app,
      [&] {
        uint32_t data = 0;
        uint32_t canErr = 0;
        if (can.RW_Object(atRead, 0x1018, 4, data, canErr, 4) == SDO_OK) rc = 0;
      },
      [] { QCoreApplication::quit(); });
  app.exec();
  return rc;
}
