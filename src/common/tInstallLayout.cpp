/*
 * Derives search folders from the location of the running executable and looks files up in them.
 * The folder lists are built from paths alone; whether anything exists there is tested only in
 * FindFile, where the first hit wins.
 */
#include "common/tInstallLayout.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#ifndef SENDARO_BIN_TO_LIBDIR
#define SENDARO_BIN_TO_LIBDIR "../lib/sendaro"
#endif
#ifndef SENDARO_BIN_TO_DATADIR
#define SENDARO_BIN_TO_DATADIR "../share/sendaro"
#endif

namespace {
QString gProgramFolderOverride;
}  // namespace

void tInstallLayout::OverrideProgramFolder(const QString& folder) {
  gProgramFolderOverride = folder;
}

QString tInstallLayout::ProgramFolder() {
  if (!gProgramFolderOverride.isEmpty()) return gProgramFolderOverride;
  char buf[4096];
  // readlink writes no terminating null, so one byte of the buffer is kept free for it.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
}

QStringList tInstallLayout::LibraryFolders(const QString& programFolder) {
  if (programFolder.isEmpty()) return {};
  const QDir dir(programFolder);
  return {dir.absolutePath(), QDir::cleanPath(dir.filePath(QStringLiteral(SENDARO_BIN_TO_LIBDIR)))};
}

QStringList tInstallLayout::DataFolders(const QString& sub, const QString& programFolder) {
  // An empty path would make QDir mean the current folder, so no folders are given instead.
  if (programFolder.isEmpty()) return {};
  const QDir dir(programFolder);
  return {QDir::cleanPath(dir.filePath(sub)),
          QDir::cleanPath(dir.filePath(QStringLiteral(SENDARO_BIN_TO_DATADIR "/") + sub))};
}

QString tInstallLayout::FindFile(const QStringList& folders, const QString& name) {
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(name);
    // A folder of the same name does not count, and the search goes on.
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}
