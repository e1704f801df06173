/*
 * Holds what the commands share: the resolved options, the output streams, the bus trace and one
 * adapter connection. The constructor settles the channel and starts the trace, but the adapter is
 * opened only when a command first asks for it, directly or through master() or dmu(). Results go
 * to stdout, notes through the prompter. At the end finishTrace() closes the adapter and then
 * stops the trace; the destructor calls it too, so a command that ends in an exception is also
 * cleaned up.
 */
#include "cli/CliContext.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>

#include "can/BitTiming.h"
#include "can/ChannelHint.h"
#include "can/PcanDriver.h"
#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "common/TProfileFile.h"
#include "common/TResourceHandler.h"
#include "sim/SimDeviceCheck.h"

CliContext::CliContext(const CliGlobalOptions& options) : mOptions(options), mOut(stdout), mErr(stderr) {
  // Must come before the trace starts, because the trace is given the interface name of the
  // resolved channel.
  ResolveChannel(mOptions);
  mPrompter.setJson(mOptions.json);
  if (mOptions.trace.isEmpty()) return;
  if (!mTrace.start(mOptions.trace, BusTrace::InterfaceName(mOptions.channel), PcanDriver::process()))
    throw CliFailure(ResourceHandler.getResourceString(2105).arg(mOptions.trace, mTrace.errorText()));
  // At SIGINT or SIGTERM what the trace collected still reaches the file.
  CliInterrupt::setFlush([this] { mTrace.flush(); });
}

CliContext::~CliContext() {
  // The returned text is dropped here; a caller that wants to report a trace failure has to call
  // finishTrace() itself first.
  finishTrace();
}

QString CliContext::finishTrace() {
  // The handler holds a pointer to this object, so it is removed before the trace stops and the
  // object goes away.
  CliInterrupt::setFlush({});
  if (mOpen) {
    mCAN.Close();
    mOpen = false;
  }
  if (!mTrace.recording() || mTrace.stop()) return {};
  return ResourceHandler.getResourceString(2105).arg(mOptions.trace, mTrace.errorText());
}

void CliContext::note(const QString& text) {
  // Sends out pending results first, so that they appear before the note when both streams go to
  // the same terminal.
  mOut.flush();
  mPrompter.message(IPrompter::Kind::Information, text, IPrompter::Ok, QString());
}

void CliContext::result(const QString& text, const QJsonObject& fields) {
  if (mOptions.json)
    mOut << QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) << '\n';
  else
    mOut << text << '\n';
  mOut.flush();
}

void CliContext::jsonResult(const QJsonObject& fields) {
  if (mOptions.json) result(QString(), fields);
}

void CliContext::openAdapter() {
  if (mOpen) return;
  // A wrong list of simulated devices is a wrong command line, as with "sim serve --devices".
  const QString channel = mOptions.channel.trimmed();
  if (channel == QLatin1String("sim:")) throw CliUsageError(ResourceHandler.getResourceString(2443));
  if (channel.startsWith(QLatin1String("sim:"))) {
    // The list after "sim:" is checked before the driver sees it, and a bad one becomes a usage
    // error (status 2) instead of a bus failure.
    try {
      sim::CheckSimDevices(channel.mid(4));
    } catch (const std::invalid_argument& e) {
      throw CliUsageError(QStringLiteral("--channel: %1").arg(QString::fromStdString(e.what())));
    }
  }
  PcanDriver& driver = PcanDriver::process();
  driver.setChannel(mOptions.channel);
  const uint32_t rc = mCAN.Init(mOptions.bitrate, mOptions.hardware, 0x378, 7);
  if (rc != 0) {
    // The message grows from general to specific: text 130 with the decoded code, the driver's
    // detail, where the channel came from, and a hint. An empty detail or hint adds no line.
    QString text = ResourceHandler.getResourceString(130) + tCANopenPEAK::DecodePEAKError(rc);
    const QString detail = driver.lastErrorText();
    if (!detail.isEmpty()) text += QLatin1Char('\n') + detail;
    text += QLatin1Char('\n') + channelOrigin();
    const QString hint = ChannelHint::InitFailed(channel, BitRateOfTiming(BitTimingOfIndex(mOptions.bitrate)),
                                                 detail, ChannelHint::ChosenIn::CommandLine);
    if (!hint.isEmpty()) text += QLatin1Char('\n') + hint;
    throw CliFailure(text, 2, rc);
  }
  // Set only after success: a later call can try again after a failure, and finishTrace() closes
  // only an adapter that was opened.
  mOpen = true;
}

tCANopenPEAK& CliContext::master() {
  openAdapter();
  if (!mMaster) mMaster = std::make_unique<tCANopenPEAK>();
  // Set at each call, so the shared master goes back to the options even if a command changed
  // these fields.
  mMaster->mNodeID = mOptions.node;
  mMaster->mTimeout = mOptions.timeout;
  mMaster->mBitrate = mOptions.bitrate;
  return *mMaster;
}

QString CliContext::DesktopSettingsFile() {
  // The desktop program keeps its settings in <data>/<application folder>/sendaro/sendaro.ini.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return QStringLiteral("%1/%2/sendaro/sendaro.ini").arg(data, TResourceHandler::tableText(9999));
}

void CliContext::ResolveChannel(CliGlobalOptions& options) {
  if (!options.channel.isEmpty()) return;
  const QString file = DesktopSettingsFile();
  if (!file.isEmpty() && QFileInfo::exists(file)) {
    const QString channel =
        TProfileFile(file).readString(QStringLiteral("PCAN_Settings"), QStringLiteral("Channel")).trimmed();
    // A blank entry in the settings file counts as none and falls through to the default channel.
    if (!channel.isEmpty()) {
      options.channel = channel;
      options.channelSource = CliGlobalOptions::ChannelSource::SettingsFile;
      return;
    }
  }
  options.channel = QStringLiteral("socketcan:can0");
  options.channelSource = CliGlobalOptions::ChannelSource::Default;
}

QString CliContext::channelOrigin() const {
  switch (mOptions.channelSource) {
    case CliGlobalOptions::ChannelSource::Option:
      return ResourceHandler.getResourceString(2440).arg(mOptions.channel);
    case CliGlobalOptions::ChannelSource::SettingsFile:
      return ResourceHandler.getResourceString(2441).arg(mOptions.channel, DesktopSettingsFile());
    case CliGlobalOptions::ChannelSource::Default:
      break;
  }
  return ResourceHandler.getResourceString(2442).arg(mOptions.channel, DesktopSettingsFile());
}

tCANopenDMU& CliContext::dmu() {
  openAdapter();
  // Unlike in master(), the fields are set only at creation, so a node ID the device object has
  // taken on since then is kept. The context owns the object; callers get a reference.
  if (!mDMU) {
    mDMU = std::make_unique<tCANopenDMU>();
    mDMU->mNodeID = mOptions.node;
    mDMU->mTimeout = mOptions.timeout;
    mDMU->mBitrate = mOptions.bitrate;
    mDMU->setAccessCodes(tAccessCodes::FromSettings(DesktopSettingsFile()));
  }
  return *mDMU;
}
