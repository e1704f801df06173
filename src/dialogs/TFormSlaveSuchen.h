#pragma once

#include <QDialog>

#include "ui_TFormSlaveSuchen.h"

class IPrompter;
class QMenu;
class QAction;
class tCANopenDMU;

// The device search: scans a range of node IDs for transmitters, lists what answered and returns the
// node the user picks.
class TFormSlaveSuchen : public QDialog {
  Q_OBJECT
 public:
  enum TComponentState { csOrigin = 0, csSearch = 1, csCancel = 2, csIdle = 3, csClose = 4 };

  TFormSlaveSuchen(IPrompter& prompter, QWidget* parent = nullptr);

  // Shows the dialog modally with pDMU lent to it; afterwards pDMU.mNodeID is the chosen node or 0.
  void SearchDevice(tCANopenDMU& pDMU);

  void SetState(TComponentState s);
  TComponentState State() const { return mState; }

  void SpeedButtonStartSearchClick();
  void SpeedButtonConnectClick();
  void SpeedButtonExitClick();
  void StringGridDblClick();
  void PopupMenuKopierenClick();
  // The tab-separated lines that Copy places on the clipboard.
  QString CopyText() const;

  Ui::TFormSlaveSuchen ui;
  QMenu* PopupMenu = nullptr;
  QAction* PopupMenuKopieren = nullptr;

 public slots:
  // Escape: like the close box, no node; a running scan stops before its next node, so that it does
  // not go on behind a hidden dialog while the main window takes input again.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString Cell(int row, int column) const;
  void SetRow(int row, const QStringList& cells);

  IPrompter& mPrompter;
  tCANopenDMU* mDMU = nullptr;
  TComponentState mState = csOrigin;
  uint8_t mChosen = 0;
};
