#pragma once

#include <QString>
#include <QStringList>

#include "cli/CliContext.h"

// The command line of sendaro-cli taken apart: "--name=value" is "--name value"; an empty argument is a
// usage error; the global options stand before the command word and are taken after it too (--json
// anywhere), except where the command has an option of the same name (config --bitrate, sim serve
// --channel). Raises CliUsageError.
class CliArguments {
 public:
  explicit CliArguments(QStringList pArgs);

  bool help = false;     // --help or -h: the general help, or the command's when one is named
  bool version = false;  // --version
  CliGlobalOptions options;
  QString command;        // empty when none was given
  QStringList arguments;  // the command's own arguments

  // The global options that take a value, and whether a command may have an option of the same name.
  static bool IsGlobalOption(const QString& pName);

 private:
  // Takes a global option and its value; false when pName is none.
  bool takeGlobal(const QString& pName, const QString& pValue);
};
