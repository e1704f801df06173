#pragma once

#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <memory>

#include "can/BusTrace.h"
#include "can/tCANopenPEAK.h"
#include "common/ConsolePrompter.h"
#include "device/tCANopenDMU.h"

// Global options of sendaro-cli.
struct CliGlobalOptions {
  // Where the channel came from: --channel, the desktop program's settings file, or the built-in default.
  enum class ChannelSource { Option, SettingsFile, Default };
  QString channel;  // empty until --channel gives it or CliContext resolves it
  ChannelSource channelSource = ChannelSource::Option;
  uint8_t hardware = 0;
  uint8_t bitrate = 3;
  bool bitrateGiven = false;  // --bitrate was on the command line
  uint16_t timeout = 150;
  uint8_t node = 1;
  int language = 1;   // 0 German, 1 English
  bool json = false;  // results as one JSON object per line
  QString trace;      // bus trace file, empty for none
};

// What a command works with: the options, the console prompter and the opened adapter.
class CliContext {
 public:
  // Starts the bus trace of --trace; a file that cannot be created raises CliFailure.
  explicit CliContext(const CliGlobalOptions& options);
  ~CliContext();
  // Closes the adapter and stops the bus trace; the reason when the trace could not be written, else empty.
  QString finishTrace();
  // The bus trace (recording when --trace was given), for a command that carries frames itself.
  BusTrace& trace() { return mTrace; }

  const CliGlobalOptions& options() const { return mOptions; }
  ConsolePrompter& prompter() { return mPrompter; }
  QTextStream& out() { return mOut; }
  QTextStream& err() { return mErr; }
  // Prints one result line: `text` for people, or `fields` as one compact JSON object with --json.
  void result(const QString& text, const QJsonObject& fields);
  // A result that people do not need to see (the command's success is its exit status): printed
  // only with --json.
  void jsonResult(const QJsonObject& fields);
  // A note for people on stderr (with --json an object {"message": "information", "text": ...}).
  void note(const QString& text);

  // Opens the adapter on the chosen channel (once); a failure raises CliFailure with the program's text.
  void openAdapter();
  // The master addressed at --node with --timeout, after opening the adapter.
  tCANopenPEAK& master();
  bool adapterOpen() const { return mOpen; }
  // The desktop program's settings file, whose [Access_Codes] the device object uses.
  static QString DesktopSettingsFile();
  // The channel as the desktop program chooses it when --channel is not given: the settings file's
  // [PCAN_Settings] Channel, else socketcan:can0.
  static void ResolveChannel(CliGlobalOptions& pOptions);
  // Where the channel came from, as a line for a failure message.
  QString channelOrigin() const;
  // The device object addressed at --node with --timeout, after opening the adapter (not connected).
  tCANopenDMU& dmu();

 private:
  CliGlobalOptions mOptions;
  BusTrace mTrace;  // outlives the adapter, so that the last frames are in the file
  ConsolePrompter mPrompter;
  QTextStream mOut;
  QTextStream mErr;
  tCANopenPEAK mCAN;
  std::unique_ptr<tCANopenPEAK> mMaster;
  std::unique_ptr<tCANopenDMU> mDMU;
  bool mOpen = false;
};
