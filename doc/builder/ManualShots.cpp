#include "ManualShots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <memory>

#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "DevLSSPage.h"
#include "DevODScanPage.h"
#include "DevSchreiberPage.h"
#include "ManualPrompter.h"
#include "TMainWindowForm.h"
#include "common/TResourceHandler.h"
#include "common/tPathes.h"
#include "jobs/tJobRunner.h"
#include "sim/Simulation.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

constexpr QSize kWindowSize(860, 540);
// The development pages are used with the window maximised; they get more room.
constexpr QSize kLargeWindowSize(1000, 720);

// The demo bus, with pressure on the transmitters so that the pictures show values.
const QString kChannel = QStringLiteral(
    "sim:1=TXB,pressure=4.25;2=TXA,rev=02.00,pressure=6.5;3=M7X;4=TXAV1;5=5100;6=6400;7=FOREIGN");

// The node the pictures show, and the pressure applied to it.
constexpr int kNode = 1;
constexpr double kPressureBar = 4.25;

// Samples on the chart recorder: the pressure rises and falls around kPressureBar as it would on a test
// bench.
constexpr int kRecorderSamples = 60;
// The recorder's interval when its field cannot be found.
constexpr int kRecorderIntervalMs = 500;

// The index ranges of the object-dictionary scan: the communication objects (1xxx) and the
// manufacturer's objects (2xxx-5xxx), as a user would scan them first.
const QStringList kScanRanges = {QStringLiteral("cbOD1xxx"), QStringLiteral("cbOD2xxx")};

// Longer than the monitor pane's batch period.
constexpr int kMonitorBatchMs = 300;

// Menu entries that leave the program or hand a file to another program.
const QStringList kSkippedActions = {QStringLiteral("MainMenuFileTerminate"),
                                     QStringLiteral("MainMenuHilfeDoku")};

// Buttons that open a dialog of their own.
const QStringList kDialogButtons = {QStringLiteral("btnStartCalibration"),
                                    QStringLiteral("ButtonStartFactoryCalibration")};

// A dialog that shows results only after an action: the action run before the picture.
const QStringList kFillButtons = {QStringLiteral("SpeedButtonStartSearch")};

QString plainCaption(QString text) {
  return text.remove(QLatin1Char('&'));
}

// True when inner's nearest enclosing page control is outer.
bool directlyInside(const QWidget* inner, const QTabWidget* outer) {
  for (const QWidget* p = inner->parentWidget(); p; p = p->parentWidget()) {
    if (p == outer) return true;
    if (qobject_cast<const QTabWidget*>(p)) return false;
  }
  return false;
}

// The jobs of the window being pictured: its device work runs on a worker.
tJobRunner* gJobs = nullptr;

// Lets the window handle what is pending, its jobs end (at most 30 s), and for ms milliseconds more
// (timers that batch their output).
void settle(int ms = 0) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QElapsedTimer clock;
  clock.start();
  while (gJobs && gJobs->active() && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  clock.restart();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

ManualShots::ManualShots(const QString& folder) : mFolder(folder) {}

QString ManualShots::Key(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
  return out;
}

QList<ManualShot> ManualShots::Take(int language) {
  mLanguage = language;
  mShots.clear();
  mTexts.clear();
  QDir().mkpath(mFolder);
  sim::Simulation::instance().clear();
  ManualPrompter prompter;
  // The tabs every user sees; a picture of a further tab shows these and itself.
  WriteSettings(language, false);
  mDefaultTabNames.clear();
  {
    TMainWindowForm probe(prompter, QStringLiteral("sim"));
    for (int i = 0; i < probe.ui.PageControl->count(); ++i)
      if (probe.ui.PageControl->isTabVisible(i))
        mDefaultTabNames << probe.ui.PageControl->widget(i)->objectName();
  }
  WriteSettings(language, true);
  {
    TMainWindowForm w(prompter, kChannel);
    gJobs = &w.jobs();
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w.resize(kWindowSize);
    w.show();
    const QString title = w.windowTitle();
    Save(w, {QStringLiteral("main_closed")}, title);
    w.btnCAN_InitClick();
    settle();
    Save(w, {QStringLiteral("main_open")}, title);
    ShootMenuDialogs(w);

    w.ui.SpinEditNodeID->setValue(kNode);
    w.btnNodeConnectClick();
    settle();
    FillPages(w);
    QTabWidget* pages = w.ui.PageControl;
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, true);
    if (auto* read = w.findChild<QAbstractButton*>(QStringLiteral("btnReadPressureValue"));
        read && read->isEnabled())
      read->click();
    settle();
    ShootTabs(w, pages, QStringLiteral("tab_"), 0);
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, true);
    w.resize(kWindowSize);
    ShootButtonDialogs(w);
    ShootMenuDialogs(w);

    // The monitor follows the bus while it is shown: a new connection gives it traffic to show.
    if (!w.ui.MainMenuViewMonitor->isChecked()) w.MainMenuViewMonitorClick();
    if (DevLSSPage* lss = w.TabSheetLSS) {
      lss->ButtonLSSSwitchModeGlobalOperationClick();  // the transmitter leaves the LSS configuration
      settle();
    }
    w.btnNodeDisconnectClick();
    w.btnNodeConnectClick();
    settle();
    pages->setCurrentIndex(0);
    // The picture shows a reading, not the empty display of a fresh connection.
    if (auto* read = w.findChild<QAbstractButton*>(QStringLiteral("btnReadPressureValue"));
        read && read->isEnabled())
      read->click();
    settle(kMonitorBatchMs);
    Save(w, {QStringLiteral("main_monitor")}, title);

    settle();
    if (w.ui.btnCAN_Close->isEnabled()) w.mCAN.Close();
    w.hide();
    gJobs = nullptr;
  }
  sim::Simulation::instance().clear();
  return mShots;
}

void ManualShots::WriteSettings(int language, bool expert) {
  Pathes.SetAppFolder(TResourceHandler::tableText(9999));
  QFile ini(Pathes.MainSettingsFile());
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  ini.write(QStringLiteral("[Device_Settings]\r\nLast_Bitrate=3\r\nLast_NodeID=1\r\n"
                           "[Global]\r\nLanguage=%1\r\nExpert=%2\r\nStartSearch=1\r\nEndSearch=8\r\n"
                           "[PCAN_Settings]\r\nChannel=sim\r\n")
                .arg(language)
                .arg(expert ? 1 : 0)
                .toUtf8());
}

void ManualShots::FillPages(TMainWindowForm& window) {
  window.MakeAllPages();  // the pages made at their first show: every one is pictured
  auto* node = dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(uint8_t(kNode)));
  if (DevSchreiberPage* recorder = window.TabSheetSchreiber) {
    // The samples come at once here: the recorder's clock goes on by its interval at each, so that the
    // chart and the table show a recording of kRecorderSamples intervals.
    const auto* interval = recorder->findChild<QSpinBox*>(QStringLiteral("SpinEditChart"));
    const int intervalMs = interval ? interval->value() : kRecorderIntervalMs;
    auto clock = std::make_shared<QDateTime>(QDateTime::currentDateTime());
    recorder->SetClock([clock, intervalMs] { return *clock = clock->addMSecs(intervalMs); });
    for (int i = 0; i < kRecorderSamples; ++i) {
      if (node) node->setAppliedPressureBar(kPressureBar + 0.8 * std::sin(i / 6.0) + 0.3 * std::sin(i / 2.3));
      recorder->TimerSchreiberTimer();
      settle();
    }
    if (node) node->setAppliedPressureBar(kPressureBar);
    recorder->SetClock([] { return QDateTime::currentDateTime(); });
  }
  if (DevODScanPage* scan = window.TabSheetODScan) {
    for (const QString& name : kScanRanges)
      if (auto* box = scan->findChild<QCheckBox*>(name)) box->setChecked(true);
    scan->btnODScanStartClick();
    settle();
  }
  if (DevEepromPage* eeprom = window.TabSheetEEPROM) {
    eeprom->btnEEReadClick();
    settle();
  }
  // The structure report and the LSS page show what they read: an identity and a confirmed switch.
  if (DevEeprom2Page* report = window.TabSheetEEPROM2) {
    report->ButtonShowClick();
    settle();
  }
  if (DevLSSPage* lss = window.TabSheetLSS) {
    lss->ButtonLSSIdentityReadClick();
    settle();
    lss->ButtonLSSSwitchModeSelectiveConfigurationClick();
    settle();
  }
}

void ManualShots::ShootTabs(TMainWindowForm& window, QTabWidget* pages, const QString& prefix, int depth) {
  // Inside a development page, the sub-page shown first is already in the page's picture: that picture
  // takes its names too.
  const int shown = pages->currentIndex();
  const qsizetype parent = mShots.size() - 1;
  for (int i = 0; i < pages->count(); ++i) {
    if (!pages->isTabVisible(i) && depth > 0) continue;
    QWidget* page = pages->widget(i);
    window.resize(depth == 0 ? kWindowSize : kLargeWindowSize);
    if (depth == 0)
      for (int j = 0; j < pages->count(); ++j)
        pages->setTabVisible(j, j == i || mDefaultTabNames.contains(pages->widget(j)->objectName()));
    pages->setCurrentIndex(i);
    const QString caption = plainCaption(pages->tabText(i));
    QStringList names;
    if (!Key(page->objectName()).isEmpty()) names << prefix + Key(page->objectName());
    if (!Key(caption).isEmpty()) names << prefix + Key(caption);
    if (depth >= 2 && i == shown && parent >= 0)
      mShots[parent].names << names;
    else
      Save(window, names, caption);
    for (QTabWidget* inner : page->findChildren<QTabWidget*>())
      if (directlyInside(inner, pages)) ShootTabs(window, inner, QStringLiteral("page_"), depth + 1);
  }
}

void ManualShots::ShootMenuDialogs(TMainWindowForm& window) {
  QList<QAction*> actions;
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu())
        collect(a->menu());
      else if (!a->isSeparator() && !a->isCheckable() && !kSkippedActions.contains(a->objectName()))
        actions << a;
    }
  };
  for (QAction* top : window.menuBar()->actions())
    if (top->menu()) collect(top->menu());
  for (QAction* a : actions)
    if (a->isEnabled()) ShootModal([a] { a->trigger(); });
}

void ManualShots::ShootButtonDialogs(TMainWindowForm& window) {
  QTabWidget* pages = window.ui.PageControl;
  for (const QString& name : kDialogButtons) {
    auto* button = window.findChild<QAbstractButton*>(name);
    if (!button) continue;
    for (int i = 0; i < pages->count(); ++i)
      if (pages->widget(i)->isAncestorOf(button)) pages->setCurrentIndex(i);
    settle();
    if (button->isEnabled()) ShootModal([button] { button->click(); });
  }
}

void ManualShots::ShootModal(const std::function<void()>& open) {
  bool pictured = false;
  QWidget* closing = nullptr;
  int closeTries = 0;
  bool busy = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || busy) return;
    busy = true;
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!pictured && dialog && !qobject_cast<QMessageBox*>(dialog)) {
      pictured = true;
      for (const QString& name : kFillButtons)
        if (auto* b = dialog->findChild<QAbstractButton*>(name); b && b->isEnabled()) {
          b->click();
          settle();
        }
      dialog->resize(dialog->size().expandedTo(dialog->sizeHint()));
      Save(*dialog, {QStringLiteral("dlg_") + Key(dialog->objectName())},
           plainCaption(dialog->windowTitle()));
    }
    // A dialog that refuses to be rejected is hidden, which ends its modal loop as well.
    if (modal != closing) {
      closing = modal;
      closeTries = 0;
    }
    if (dialog && ++closeTries < 5)
      dialog->reject();
    else
      modal->hide();
    busy = false;
  });
  watch.start();
  open();
  // A dialog may open when a job has ended (it reads the device first): wait for it and close it too.
  QElapsedTimer clock;
  clock.start();
  while (((gJobs && gJobs->active()) || QApplication::activeModalWidget()) && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  watch.stop();
  settle();
}

bool ManualShots::Taken(const QString& name) const {
  for (const ManualShot& s : mShots)
    if (s.names.contains(name)) return true;
  return false;
}

void ManualShots::Save(QWidget& widget, const QStringList& names, const QString& caption) {
  if (names.isEmpty() || Taken(names.first())) return;
  settle();
  const QString file = QDir(mFolder).filePath(
      names.first() + (mLanguage == 0 ? QStringLiteral("_de.png") : QStringLiteral("_en.png")));
  if (!widget.grab().save(file)) return;
  mShots.append({file, names, caption});
  CollectTexts(widget);
}

void ManualShots::CollectTexts(QWidget& widget) {
  auto add = [this](const QString& text) {
    if (!text.trimmed().isEmpty()) mTexts.insert(text);
  };
  add(widget.windowTitle());
  for (const QAbstractButton* b : widget.findChildren<QAbstractButton*>()) add(b->text());
  for (const QLabel* l : widget.findChildren<QLabel*>()) add(l->text());
  for (const QGroupBox* g : widget.findChildren<QGroupBox*>()) add(g->title());
  for (const QTabWidget* t : widget.findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
  for (const QComboBox* c : widget.findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
  for (const QAction* a : widget.findChildren<QAction*>()) add(a->text());
}
