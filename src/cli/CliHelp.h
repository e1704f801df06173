#pragma once

#include <QString>
#include <cstdio>

struct CliCommand;

// The help of sendaro-cli: the usage, the global options, the commands ordered by task, the exit
// statuses and the channels; or, for one command, its usage lines.
// Under --json each is one object: {"help": TEXT} and {"program": "sendaro-cli", "version": ...}.
class CliHelp {
 public:
  static QString text(const CliCommand* pOnly = nullptr);
  static void print(std::FILE* pTo, const CliCommand* pOnly = nullptr);
  // The usage lines only (after a usage error where no command was named yet).
  static QString usage();
  static void printUsage(std::FILE* pTo);
  static void printVersion();
};
