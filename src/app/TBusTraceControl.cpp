/*
 * Connects a checkable menu entry and a status bar label to one bus trace. A click either stops
 * the running trace or asks for a file and passes it to Start, which can also be called directly.
 * The trace object alone holds the recording state; ShowState copies it to the menu entry and
 * label after each change.
 */
#include "TBusTraceControl.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "can/PcanDriver.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TBusTraceControl::TBusTraceControl(QMenu& extrasMenu, QStatusBar& statusBar, IPrompter& prompter,
                                   std::function<QString()> channel, QObject* parent)
    : QObject(parent), mPrompter(prompter), mChannel(std::move(channel)) {
  MainMenuExtrasBusTrace = new QAction(&extrasMenu);
  MainMenuExtrasBusTrace->setObjectName(QStringLiteral("MainMenuExtrasBusTrace"));
  MainMenuExtrasBusTrace->setCheckable(true);
  extrasMenu.addAction(MainMenuExtrasBusTrace);
  // Connected to triggered rather than toggled, because setChecked in ShowState emits toggled and
  // would otherwise run the click handler again.
  connect(MainMenuExtrasBusTrace, &QAction::triggered, this, &TBusTraceControl::MainMenuExtrasBusTraceClick);
  mStatusLabel = new QLabel(&statusBar);
  mStatusLabel->setObjectName(QStringLiteral("LabelBusTrace"));
  statusBar.addPermanentWidget(mStatusLabel);
  InitStrings();
}

TBusTraceControl::~TBusTraceControl() = default;

void TBusTraceControl::InitStrings() {
  MainMenuExtrasBusTrace->setText(T(2100));
  // The label's text also comes from a resource string, so it is rebuilt together with the menu
  // caption.
  ShowState();
}

void TBusTraceControl::ShowState() {
  MainMenuExtrasBusTrace->setChecked(mTrace.recording());
  mStatusLabel->setVisible(mTrace.recording());
  if (mTrace.recording()) mStatusLabel->setText(T(2103).arg(QDir::toNativeSeparators(mTrace.fileName())));
}

void TBusTraceControl::MainMenuExtrasBusTraceClick() {
  if (mTrace.recording()) {
    Stop();
    return;
  }
  // candump's own name for a log: its date and time tell one session's trace from the next.
  const QString proposed =
      QDateTime::currentDateTime().toString(QStringLiteral("'candump-'yyyy-MM-dd_HHmmss'.log'"));
  const QString file = mPrompter.saveFileName(T(2101), T(2102), proposed);
  if (!file.isEmpty()) Start(file);
  // The click has already flipped the check mark. If the file dialog was cancelled, Start did not
  // run, and only this call sets the mark back.
  ShowState();
}

bool TBusTraceControl::Start(const QString& fileName) {
  // The channel is queried at each start, so the trace names the one current at that moment.
  const bool ok = mTrace.start(fileName, BusTrace::InterfaceName(mChannel()), PcanDriver::process());
  if (!ok) mPrompter.error(T(2105).arg(QDir::toNativeSeparators(fileName), mTrace.errorText()));
  ShowState();
  return ok;
}

void TBusTraceControl::Stop() {
  if (!mTrace.recording()) return;
  // Read before stop(), so that the message does not depend on what the trace keeps afterwards.
  const QString file = QDir::toNativeSeparators(mTrace.fileName());
  if (mTrace.stop())
    mPrompter.information(T(2104).arg(file));
  else
    mPrompter.error(T(2105).arg(file, mTrace.errorText()));
  ShowState();
}
