#pragma once

#include <QDateTime>
#include <QString>

// Version information of the program as the about box shows it. The version and build date are
// compiled in; the build date and time is the program file's modification time where it can be read.
class tAppUtils {
 public:
  tAppUtils();

  // Reads the values once; the constructor runs it for the running program file.
  void ReadVersionInfo(const QString& moduleFileName);

  QString ProjectName() const { return mProjectName; }
  QString Version() const { return mVersion; }
  QString Copyright() const { return mCopyright; }
  QString Developer() const { return mDeveloper; }
  bool PreRelease() const { return mPreRelease; }
  QDateTime BuildDate() const { return mBuildDate; }

  // The about box lines, German only as the program has always shown them.
  QString VersionLine() const;
  QString CopyrightLine() const;
  QString DeveloperLine() const;
  QString BuildDateLine() const;

  // Name of the single-instance lock and application title.
  static QString InstanceName() { return QStringLiteral("Sendaro_CANopen"); }
  static QString ApplicationTitle() { return QStringLiteral("Sendaro CANopen"); }

 private:
  QString mModuleFileName;
  QString mProjectName;
  QString mVersion;
  QString mCopyright;
  QString mDeveloper;
  bool mPreRelease = false;
  QDateTime mBuildDate;
};

// The program-wide instance.
extern tAppUtils AppUtils;
