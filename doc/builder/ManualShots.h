#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QTabWidget;
class QWidget;
class TMainWindowForm;

// One picture for the manual: the file it was saved to, the names a manual text may use for it and the
// caption the program shows for it (tab text or window title).
struct ManualShot {
  QString file;
  QStringList names;
  QString caption;
};

// Takes the manual's pictures from the program itself: the main window in its states, every tab and
// every page of nested page controls (whatever pages the program has), and every dialog that a menu
// entry or a dialog button opens, on the simulated demo bus, in one language. The pages are pictured
// with data, as after their use: a pressure read, a recorded chart, a finished scan, an EEPROM read and
// the devices the search found; they are driven through their own handlers, so that the pictures show
// the pages as the program draws them.
class ManualShots {
 public:
  explicit ManualShots(const QString& folder);

  // language: 0 German, 1 English. Returns the pictures in the order they were taken.
  QList<ManualShot> Take(int language);

  // The texts the pictured windows showed in the language of the last Take(): window titles, tabs,
  // buttons, labels, group boxes, list entries and menu entries (the names a manual may quote).
  const QSet<QString>& Texts() const { return mTexts; }

  // The name a picture gets from an object name or caption: letters and digits only.
  static QString Key(const QString& text);

 private:
  void WriteSettings(int language, bool expert);
  // Gives the development pages data to show, as a user would: samples on the chart recorder, a
  // finished object-dictionary scan and the device EEPROM read, of the connected node.
  void FillPages(TMainWindowForm& window);
  void ShootTabs(TMainWindowForm& window, QTabWidget* pages, const QString& prefix, int depth);
  void ShootMenuDialogs(TMainWindowForm& window);
  void ShootButtonDialogs(TMainWindowForm& window);
  // Runs open(); a modal dialog it opens is pictured once and closed again, as is anything it opens.
  void ShootModal(const std::function<void()>& open);
  void Save(QWidget& widget, const QStringList& names, const QString& caption);
  void CollectTexts(QWidget& widget);
  bool Taken(const QString& name) const;

  QString mFolder;
  int mLanguage = 0;
  QList<ManualShot> mShots;
  QStringList mDefaultTabNames;
  QSet<QString> mTexts;
};
