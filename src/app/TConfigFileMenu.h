#pragma once

#include <QObject>
#include <functional>

class IPrompter;
class QAction;
class QMenu;
class QWidget;
class tCANopenDMU;
class tJobRunner;

// The File menu's "Save configuration…" and "Load configuration…": the connected transmitter's
// configuration into a device configuration file, and a file compared with the transmitter in a table
// (TConfigFileDialog) from which what differs is written.
class TConfigFileMenu : public QObject {
  Q_OBJECT
 public:
  // The entries go before pBefore in pFileMenu; pBitRateIndex gives the bit rate the adapter runs at.
  TConfigFileMenu(QMenu& pFileMenu, QAction* pBefore, tCANopenDMU& pDMU, IPrompter& pPrompter,
                  tJobRunner& pJobs, std::function<uint8_t()> pBitRateIndex, QWidget* pParent);

  void InitStrings();
  void MainMenuFileSaveConfigClick();
  void MainMenuFileLoadConfigClick();

  QAction* MainMenuFileSaveConfig = nullptr;
  QAction* MainMenuFileLoadConfig = nullptr;

 private:
  int BitRateKbit() const;

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  tJobRunner& mJobs;
  std::function<uint8_t()> mBitRateIndex;
  QWidget* mParent;
};
