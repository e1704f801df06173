#pragma once

#include <QString>

#include "common/eSendaro.h"

// Error class of the path routines; its texts are German only.
class ePathes : public eSendaro {
 public:
  using eSendaro::eSendaro;
};

// Where the program keeps its files: the data folder under the user's data location
// (QStandardPaths::GenericDataLocation, which honours XDG_DATA_HOME), a folder of the application's
// own name, and a folder named after the program file.
class tPathes {
 public:
  tPathes();

  // Stores the trimmed folder name and forgets the data path built so far.
  void SetAppFolder(const QString& name);
  QString AppFolder() const { return mAppFolder; }

  // The data folder; built and created on first use.
  QString GetDataPath();
  // Makes sure the directory exists; raises ePathes when the name is empty or it cannot be made.
  static void ForceDataDir(const QString& dir);

  // The main settings file: data folder + program file name with the extension ".ini".
  QString MainSettingsFile();

 private:
  QString mAppFolder;
  QString mDataPath;
};

// The program-wide instance.
extern tPathes Pathes;
