// CAN Init and Close of the desktop program on a real SocketCAN interface, repeated. The kernel test
// (scripts/socketcan-vm.sh) runs it in its guest with SENDARO_KERNEL_CAN naming the interface;
// elsewhere it is skipped.
#include <QDir>
#include <QFile>

#include "GuiFixture.h"

namespace {

// Open file descriptors and resident memory (kB) of this process.
int OpenFiles() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}
long ResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

using SocketCanKernelInit = GuiFixture;

TEST_F(SocketCanKernelInit, InitAndCloseTwentyTimesWithoutFailureOrLeak) {
  const QString iface = qEnvironmentVariable("SENDARO_KERNEL_CAN");
  if (iface.isEmpty()) GTEST_SKIP() << "runs in the kernel test's guest only";
  auto& w = Open(QStringLiteral("socketcan:") + iface);
  w.ui.cbBaudrate->setCurrentIndex(3);  // 250 kbit/s, the rate the interface runs at
  int files = 0;
  long resident = 0;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    w.btnCAN_InitClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnCAN_Close->isEnabled()) << mPrompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(w.mCAN.Status(), 0u);
    CanMsg sync;
    sync.Id = 0x080;
    EXPECT_EQ(w.mCAN.WriteFrame(sync), 0u);
    w.btnCAN_CloseClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnCAN_Init->isEnabled());
    if (i == 0) {  // the first round loads the libraries and plugins that stay
      files = OpenFiles();
      resident = ResidentKb();
    }
  }
  EXPECT_TRUE(mPrompter.texts().isEmpty()) << mPrompter.texts().join(u'\n').toStdString();
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_LT(ResidentKb() - resident, 1024) << "kB more after 19 more rounds";
}

}  // namespace
