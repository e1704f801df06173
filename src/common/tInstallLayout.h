#pragma once

#include <QString>
#include <QStringList>

// Where the program finds the files that come with it, relative to the running program, so that it works
// wherever it was installed: beside the program (the build tree), then in the folders of an installed tree
// (private library folder, data folder), whose places relative to the program folder the build fixes.
class tInstallLayout {
 public:
  // Folder of the running program file (not the current folder: a program started from a menu has none
  // worth using).
  static QString ProgramFolder();
  // Makes ProgramFolder() answer folder instead (empty: the real one again); lets tests lay out a tree.
  static void OverrideProgramFolder(const QString& folder);

  // Folders searched for the driver libraries, in order.
  static QStringList LibraryFolders(const QString& programFolder = ProgramFolder());
  // Folders searched for the data folder sub (e.g. "Doku", "translations"), in order.
  static QStringList DataFolders(const QString& sub, const QString& programFolder = ProgramFolder());
  // The first of folders that holds a file named name, as a full path; empty when none does.
  static QString FindFile(const QStringList& folders, const QString& name);
};
