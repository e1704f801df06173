/*
 * Builds the per-user data folder and the path of the main settings file. The folder is worked out
 * and created at the first request, then kept in mDataPath until SetAppFolder clears it, so a new
 * folder name takes effect at the next request.
 */
#include "common/tPathes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/TResourceHandler.h"

tPathes Pathes;

namespace {

// The program file's name without its folder and extension ("sendaro").
QString programBaseName() {
  QString file = QCoreApplication::applicationFilePath();
  if (file.isEmpty()) file = QCoreApplication::applicationName();
  // completeBaseName cuts only the last extension: "sendaro.v2.exe" gives "sendaro.v2".
  return QFileInfo(file).completeBaseName().trimmed();
}

}  // namespace

tPathes::tPathes() : mAppFolder(QStringLiteral("ORNA Produktion")) {}

void tPathes::SetAppFolder(const QString& name) {
  mAppFolder = name.trimmed();
  mDataPath.clear();
}

QString tPathes::GetDataPath() {
  if (mDataPath.isEmpty()) {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).trimmed();
    if (path.isEmpty()) throw ePathes(ResourceHandler.getResourceString(601));
    if (!mAppFolder.isEmpty()) path += QLatin1Char('/') + mAppFolder;
    path += QLatin1Char('/') + programBaseName();
    ForceDataDir(path);
    // Stored only after ForceDataDir has returned: when that throws, mDataPath stays empty and the
    // next call tries again.
    mDataPath = path;
  }
  return mDataPath;
}

void tPathes::ForceDataDir(const QString& dir) {
  const QString d = dir.trimmed();
  if (d.isEmpty()) throw ePathes(ResourceHandler.getResourceString(601));
  if (QFileInfo(d).isDir()) return;
  if (!QDir().mkpath(d)) throw ePathes(ResourceHandler.getResourceString(602).arg(d));
}

QString tPathes::MainSettingsFile() {
  return GetDataPath() + QLatin1Char('/') + programBaseName() + QStringLiteral(".ini");
}
