/*
 * Gathers version, build date and related texts into one program-wide object and formats them as
 * lines for display. ReadVersionInfo fills the fields and may run again with a file name; the line
 * methods only read what it left and take some labels from ResourceHandler.
 */
#include "common/tAppUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "common/TResourceHandler.h"

#ifndef SENDARO_VERSION
#define SENDARO_VERSION ""
#endif
#ifndef SENDARO_BUILD_DATE
#define SENDARO_BUILD_DATE ""
#endif

tAppUtils AppUtils;

namespace {
const QString kNoVersion = QStringLiteral("(Keine Versionsinfo)");
}

tAppUtils::tAppUtils()
    : mVersion(kNoVersion), mCopyright(kNoVersion), mDeveloper(kNoVersion), mPreRelease(false) {
  // The application object may not exist yet at program load; the about box asks again then.
  ReadVersionInfo(QString());
}

void tAppUtils::ReadVersionInfo(const QString& moduleFileName) {
  mModuleFileName = moduleFileName;
  mProjectName = ApplicationTitle();
  const QString version = QStringLiteral(SENDARO_VERSION);
  if (!version.isEmpty()) {
    // Four parts as the product version always had them.
    QStringList parts = version.split(QLatin1Char('.'));
    while (parts.size() < 4) parts << QStringLiteral("0");
    mVersion = parts.mid(0, 4).join(QLatin1Char('.'));
  }
  mCopyright.clear();
  mDeveloper.clear();
#ifdef SENDARO_PRERELEASE
  mPreRelease = true;
#endif
  mBuildDate = QDateTime::fromString(QStringLiteral(SENDARO_BUILD_DATE), Qt::ISODate);
  if (!moduleFileName.isEmpty()) {
    const QFileInfo info(moduleFileName);
    // The file's time replaces the compiled-in date only when the file exists, so a wrong path
    // keeps the compiled-in one.
    if (info.exists()) mBuildDate = info.lastModified();
  }
}

QString tAppUtils::VersionLine() const {
  if (mVersion == kNoVersion) return kNoVersion;
  QString line = QStringLiteral("Version: %1").arg(mVersion);
  if (mPreRelease) line += QStringLiteral(" (Testversion)");
  return line;
}

QString tAppUtils::CopyrightLine() const {
  if (mCopyright == kNoVersion || mCopyright.isEmpty()) return QString();
  return QStringLiteral("© ") + mCopyright;
}

QString tAppUtils::DeveloperLine() const {
  if (mDeveloper == kNoVersion || mDeveloper.isEmpty()) return QString();
  return ResourceHandler.getResourceString(605).arg(mDeveloper);
}

QString tAppUtils::BuildDateLine() const {
  // The label follows the language: with mLanguageId 1 it is read from id 600 + 3000 = 3600. An
  // invalid date adds no text after it.
  return ResourceHandler.getResourceString(600) + mBuildDate.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}
