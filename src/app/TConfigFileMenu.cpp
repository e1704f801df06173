/*
 * Puts two entries into an existing menu and runs the work behind both as jobs of the shared
 * runner. Saving reads the transmitter into a document first, then asks for a path and writes the
 * file. Loading parses the chosen file inside the job, and its completion hands the document to a
 * comparison table that starts jobs of its own.
 */
#include "TConfigFileMenu.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "TConfigFileDialog.h"
#include "can/BitTiming.h"
#include "can/SdoErrorText.h"
#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/ConfigObjects.h"
#include "device/ConfigValue.h"
#include "device/TransmitterConfigReader.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

}  // namespace

TConfigFileMenu::TConfigFileMenu(QMenu& pFileMenu, QAction* pBefore, tCANopenDMU& pDMU, IPrompter& pPrompter,
                                 tJobRunner& pJobs, std::function<uint8_t()> pBitRateIndex, QWidget* pParent)
    : QObject(pParent),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mBitRateIndex(std::move(pBitRateIndex)),
      mParent(pParent) {
  MainMenuFileSaveConfig = new QAction(this);
  MainMenuFileSaveConfig->setObjectName(QStringLiteral("MainMenuFileSaveConfig"));
  MainMenuFileLoadConfig = new QAction(this);
  MainMenuFileLoadConfig->setObjectName(QStringLiteral("MainMenuFileLoadConfig"));
  // Each insertion lands directly before pBefore, so the call order is the menu order: save, load,
  // separator, pBefore.
  pFileMenu.insertAction(pBefore, MainMenuFileSaveConfig);
  pFileMenu.insertAction(pBefore, MainMenuFileLoadConfig);
  pFileMenu.insertSeparator(pBefore);
  connect(MainMenuFileSaveConfig, &QAction::triggered, this, &TConfigFileMenu::MainMenuFileSaveConfigClick);
  connect(MainMenuFileLoadConfig, &QAction::triggered, this, &TConfigFileMenu::MainMenuFileLoadConfigClick);
  // A job started anywhere on this runner greys both entries; the click handlers still test busy()
  // themselves because they are public and can be called without the menu.
  connect(&mJobs, &tJobRunner::busyChanged, this, [this](bool busy) {
    MainMenuFileSaveConfig->setEnabled(!busy);
    MainMenuFileLoadConfig->setEnabled(!busy);
  });
  InitStrings();
}

void TConfigFileMenu::InitStrings() {
  MainMenuFileSaveConfig->setText(T(2256));
  MainMenuFileLoadConfig->setText(T(2257));
}

int TConfigFileMenu::BitRateKbit() const {
  // The index is turned into a bus timing and that into bits per second; the integer division then
  // gives kbit/s, so 125000 becomes 125.
  return int(BitRateOfTiming(BitTimingOfIndex(mBitRateIndex())) / 1000);
}

void TConfigFileMenu::MainMenuFileSaveConfigClick() {
  if (mJobs.busy()) return;
  // Taken before the job is posted and captured by value, so the job works with the rate that held
  // at the click.
  const int kbit = BitRateKbit();
  mJobs.post(this, [this, kbit] {
    if (!mDMU.TypeIdentified()) {
      mPrompter.error(T(2231));
      return;
    }
    if (!ConfigObjects::Supported(mDMU.DMUType())) {
      mPrompter.error(T(2253));
      return;
    }
    TransmitterConfigReader reader(mDMU);
    DcfDocument doc;
    if (!reader.Read(doc, true, kbit)) {
      const auto& f = reader.Failure();
      // The index is padded to four hexadecimal digits and the subindex is plain decimal: object
      // 0x1018, subindex 1, is named "1018/1".
      mPrompter.error(
          T(2237).arg(QStringLiteral("%1/%2").arg(f.index, 4, 16, QLatin1Char('0')).arg(f.subindex),
                      SdoErrorText(f.result, f.data, f.canErr, mDMU.mNodeID)));
      return;
    }
    // The path is asked for only after a complete read, so a failed read never leads to a file
    // question. An empty path means that the user chose none, and the values read are dropped
    // without a message.
    const QString path = mPrompter.saveFileName(T(2256), T(2258));
    if (path.isEmpty()) return;
    DcfWriter::Info info;
    info.created = QDateTime::currentDateTime();
    info.description = QStringLiteral("Configuration of node %1").arg(mDMU.mNodeID);
    QString error;
    if (!DcfWriter::Write(path, doc, info, &error))
      mPrompter.error(T(2239).arg(QDir::toNativeSeparators(path), error));
    else
      mPrompter.information(T(2269).arg(QDir::toNativeSeparators(path)));
  });
}

void TConfigFileMenu::MainMenuFileLoadConfigClick() {
  if (mJobs.busy()) return;
  // Shared between the job and its completion, which both outlive this function. ok stays false on
  // every early return of the job, and doc is filled only just before ok is set.
  auto doc = std::make_shared<DcfDocument>();
  auto ok = std::make_shared<bool>(false);
  mJobs.post(
      this,
      [this, doc, ok] {
        if (!mDMU.TypeIdentified()) {
          mPrompter.error(T(2231));
          return;
        }
        const QString path = mPrompter.openFileName(T(2257), T(2258));
        if (path.isEmpty()) return;
        QString error;
        const auto read = DcfReader::ReadFile(path, &error);
        if (!read) {
          mPrompter.error(T(2230).arg(QDir::toNativeSeparators(path), error));
          return;
        }
        *doc = *read;
        *ok = true;
      },
      [this, doc, ok] {
        // Nothing to report here: the job has already shown its error, or the user picked no file.
        if (!*ok) return;
        // The table opens after this completion, so that its own jobs can run.
        QTimer::singleShot(0, this, [this, doc] {
          auto* dialog = new TConfigFileDialog(*doc, mDMU, mPrompter, mJobs, mParent);
          // No pointer to the table is kept, so it deletes itself on closing. open() returns at
          // once, which lets Compare() start its job with the table already on the screen.
          dialog->setAttribute(Qt::WA_DeleteOnClose);
          dialog->open();
          dialog->Compare();
        });
      });
}
