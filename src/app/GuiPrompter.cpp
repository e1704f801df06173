#include "GuiPrompter.h"

#include <QApplication>
#include <QMessageBox>

#include "FileDialog.h"
#include "common/tAppUtils.h"
#include "jobs/tJobRunner.h"

namespace {

QMessageBox::StandardButtons toBoxButtons(IPrompter::Buttons buttons) {
  QMessageBox::StandardButtons b;
  if (buttons & IPrompter::Ok) b |= QMessageBox::Ok;
  if (buttons & IPrompter::Cancel) b |= QMessageBox::Cancel;
  if (buttons & IPrompter::Yes) b |= QMessageBox::Yes;
  if (buttons & IPrompter::No) b |= QMessageBox::No;
  if (buttons & IPrompter::Abort) b |= QMessageBox::Abort;
  if (buttons & IPrompter::Retry) b |= QMessageBox::Retry;
  if (buttons & IPrompter::Ignore) b |= QMessageBox::Ignore;
  if (!b) b = QMessageBox::Ok;
  return b;
}

IPrompter::Button fromBoxButton(int b) {
  switch (b) {
    case QMessageBox::Ok:
      return IPrompter::Ok;
    case QMessageBox::Cancel:
      return IPrompter::Cancel;
    case QMessageBox::Yes:
      return IPrompter::Yes;
    case QMessageBox::No:
      return IPrompter::No;
    case QMessageBox::Abort:
      return IPrompter::Abort;
    case QMessageBox::Retry:
      return IPrompter::Retry;
    case QMessageBox::Ignore:
      return IPrompter::Ignore;
    default:
      return IPrompter::NoButton;
  }
}

QMessageBox::Icon iconOf(IPrompter::Kind kind) {
  switch (kind) {
    case IPrompter::Kind::Error:
      return QMessageBox::Critical;
    case IPrompter::Kind::Information:
      return QMessageBox::Information;
    case IPrompter::Kind::Confirmation:
      return QMessageBox::Question;
    case IPrompter::Kind::Warning:
      return QMessageBox::Warning;
    case IPrompter::Kind::Plain:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

IPrompter::Button GuiPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                       const QString& title) {
  // A job asks from its worker: the box shows on the GUI thread while the job waits for the answer.
  // A cancelled box (Escape, close box), or one the ending program no longer shows, answers with the
  // last offered button of Cancel, No, Ok.
  Button answer = NoButton;
  tJobRunner::CallOnGui([&] {
    QMessageBox box(iconOf(kind), title.isEmpty() ? tAppUtils::ApplicationTitle() : title, text,
                    toBoxButtons(buttons), QApplication::activeWindow());
    // A warning asks before something that cannot be taken back: there the safe answer is the default.
    if (kind == Kind::Warning && (buttons & No))
      box.setDefaultButton(QMessageBox::No);
    else if (buttons & Yes)
      box.setDefaultButton(QMessageBox::Yes);
    answer = fromBoxButton(box.exec());
  });
  if (answer == NoButton) answer = (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
  return answer;
}

QString GuiPrompter::openFileName(const QString& title, const QString& filter, const QString& dir) {
  QString name;
  tJobRunner::CallOnGui([&] {
    name = FileDialog::Ask(QApplication::activeWindow(), QFileDialog::AcceptOpen, title, filter, dir);
  });
  return name;
}

QString GuiPrompter::saveFileName(const QString& title, const QString& filter, const QString& dir) {
  QString name;
  tJobRunner::CallOnGui([&] {
    name = FileDialog::Ask(QApplication::activeWindow(), QFileDialog::AcceptSave, title, filter, dir);
  });
  return name;
}
