// The bus server looks at the simulated bus only when something is due: idle, no timer runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

#include "SimBusFixture.h"
#include "sim/SimBusServer.h"
#include "sim/Simulation.h"

namespace {

TEST(SimBusServerPump, IdleServerRunsNoTimerAndLateAnswersStillLeave) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString iface = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(probe.serverPort());
  probe.close();

  sim::Simulation& simulation = sim::Simulation::instance();
  simulation.configure(QStringLiteral("1=TXB,late=20;2=TXA"));
  {
    sim::SimBusServer server(QStringLiteral("virtualcan"), iface, 250000);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    EXPECT_FALSE(server.pumpScheduled());

    // A request whose answer comes late: the pump is armed for it, delivers it and stops again.
    FrameRecorder recorder(simulation.bus());
    CanMsg request;
    request.Id = 0x601;
    request.Len = 8;
    request.Data[0] = 0x40;
    request.Data[1] = 0x18;
    request.Data[2] = 0x10;
    request.Data[3] = 0x01;
    simulation.bus().send(nullptr, request);
    server.schedulePump();
    EXPECT_TRUE(server.pumpScheduled());
    const QDeadlineTimer limit(5000);
    while (server.pumpScheduled() && !limit.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(server.pumpScheduled());
    ASSERT_EQ(recorder.frames.size(), 2u);  // the request and its answer
    EXPECT_EQ(recorder.frames[1].Id, 0x581u);

    // A babbling node keeps the bus busy.
    simulation.node(2)->faults().babble = true;
    server.schedulePump();
    EXPECT_TRUE(server.pumpScheduled());
    simulation.node(2)->faults().babble = false;
  }
  simulation.clear();
}

}  // namespace
