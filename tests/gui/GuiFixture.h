#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <memory>
#include <type_traits>

#include "SimAccess.h"
#include "TMainWindowForm.h"
#include "can/PcanDriver.h"
#include "common/ScriptedPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tPathes.h"
#include "sim/Simulation.h"

// Whether the machine has a fixed-pitch font at all. Without one nothing can show text in one (the
// desktop package depends on one): checks of a fixed-pitch font then say so instead of failing.
inline bool AnyFixedPitchFamily() {
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family)) return true;
  return false;
}

// A main window on the simulated bus with a scripted prompter and a settings file of the test's choice.
class GuiFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDemo = "1=TXB;2=TXA,rev=02.00;3=M7X;4=TXAV1;5=5100;6=6400;7=FOREIGN";

  void SetUp() override {
    Pathes.SetAppFolder(TResourceHandler::tableText(9999));
    QFile::remove(Ini());
  }
  void TearDown() override {
    if (mWindow) {
      mWindow->jobs().cancelAll();
      WaitUntil([this] { return !mWindow->jobs().active(); });
    }
    if (mWindow && mWindow->ui.btnCAN_Close->isEnabled()) mWindow->mCAN.Close();
    mWindow.reset();
    sim::Simulation::instance().clear();
    QFile::remove(Ini());
  }

  // Lets the window run (job completions, queued progress) until cond holds or ms have passed.
  static bool WaitUntil(const std::function<bool()>& cond, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!cond()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::usleep(200);
    }
    return true;
  }
  // Waits until the window's device jobs have all ended (their completions included).
  void WaitForJobs(int ms = 30000) {
    ASSERT_TRUE(WaitUntil([this] { return !mWindow->jobs().active(); }, ms)) << "a job did not end";
  }
  // Runs fn as a job of the window (the device object is used by the jobs only), waits for it and returns
  // what fn returned.
  template <class F>
  auto InJob(F fn) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
      mWindow->jobs().post(nullptr, [&] { fn(); });
      WaitForJobs();
    } else {
      R result{};
      mWindow->jobs().post(nullptr, [&] { result = fn(); });
      WaitForJobs();
      return result;
    }
  }

  static QString Ini() { return Pathes.MainSettingsFile(); }
  static void WriteIni(const QString& text) {
    QFile f(Ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }
  static QString ReadIni() {
    QFile f(Ini());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  TMainWindowForm& Open(const QString& channel = QStringLiteral("sim:") + kDemo) {
    sim::Simulation::instance().clear();
    mWindow = std::make_unique<TMainWindowForm>(mPrompter, channel);
    return *mWindow;
  }
  // Opens the window, then the adapter.
  TMainWindowForm& OpenBus(const QString& channel = QStringLiteral("sim:") + kDemo) {
    Open(channel);
    mWindow->btnCAN_InitClick();
    WaitForJobs();
    return *mWindow;
  }
  TMainWindowForm& Connected(int node) {
    OpenBus();
    mWindow->ui.SpinEditNodeID->setValue(node);
    mWindow->btnNodeConnectClick();
    WaitForJobs();
    return *mWindow;
  }

  ScriptedPrompter mPrompter;
  std::unique_ptr<TMainWindowForm> mWindow;
};
