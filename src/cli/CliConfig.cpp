// config [--node-id N] [--bitrate INDEX]: the communication settings of the device

#include <QJsonObject>

#include "can/BitTiming.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// Whole-number division cuts any remainder, and the unit changes at 1000000: 500000 gives "500
// kbit/s", 1000000 gives "1 Mbit/s".
QString BitRateText(uint8_t index) {
  const uint32_t rate = BitRateOfTiming(BitTimingOfIndex(index));
  return rate >= 1000000 ? QStringLiteral("%1 Mbit/s").arg(rate / 1000000)
                         : QStringLiteral("%1 kbit/s").arg(rate / 1000);
}

void Report(CliContext& ctx, uint8_t nodeId, uint8_t bitrate, bool written) {
  QJsonObject fields{{QStringLiteral("node"), nodeId},
                     {QStringLiteral("bitrate"), bitrate},
                     {QStringLiteral("bitrateText"), BitRateText(bitrate)}};
  // "ok" is present only after a write, so a script can tell a change from a plain query.
  if (written) fields.insert(QStringLiteral("ok"), true);
  ctx.result(T(35) + QStringLiteral(": ") + QString::number(nodeId) + QLatin1Char('\n') + T(36) +
                 QStringLiteral(": ") + BitRateText(bitrate),
             fields);
}

// A refused write: text 142 and the device's reason.
[[noreturn]] void Refused(tCANopenDMU& dmu, uint8_t rc) {
  QString text = T(142);
  // Only an abort or a timeout has a reason added here; any other result leaves text 142 on its
  // own.
  if (rc == SDO_ABORT || rc == SDO_TIMEOUT)
    text += QLatin1Char('\n') + dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), 0);
  throw CliFailure::Device(text, rc, dmu.LastAnswerData(), 0);
}

int runConfig(CliContext& ctx, QStringList args) {
  const QString nodeText = TakeOption(args, QStringLiteral("--node-id"));
  const QString rateText = TakeOption(args, QStringLiteral("--bitrate"));
  RequireNoMoreArgs(args);
  const uint8_t busRate = ctx.options().bitrate;
  const uint8_t node = ctx.options().node;
  if (nodeText.isEmpty() && rateText.isEmpty()) {
    // Without options nothing is written. The connect shows that the node answers; the values
    // printed are the ones this run used to reach it, not values read back from the device.
    ConnectDevice(ctx);
    Report(ctx, node, busRate, false);
    return 0;
  }
  // Both numbers are parsed before the connect, so a bad one is a usage error and no device is
  // touched. An option left out keeps the value in use: with only "--bitrate 2", newNode is the
  // node of --node. The ranges 1..127 and 0..7 make the casts to uint8_t lossless.
  const auto newNode =
      uint8_t(nodeText.isEmpty() ? node : ParseInteger(nodeText, QStringLiteral("--node-id"), 1, 127));
  const auto newRate =
      uint8_t(rateText.isEmpty() ? busRate : ParseInteger(rateText, QStringLiteral("--bitrate"), 0, 7));
  tCANopenDMU& dmu = ConnectDevice(ctx);
  // The calls of the device-settings tab: node ID (always written), bit rate, the M-7* stores, reset.
  uint8_t rc = dmu.SetNodeID(newNode);
  // Each refusal ends the command at once: when the node ID is refused, no bit rate is sent and no
  // reset follows.
  if (rc != SDO_OK) Refused(dmu, rc);
  rc = dmu.SetBitRate(newRate);
  if (rc != SDO_OK) Refused(dmu, rc);
  if (dmu.DMUType() == dtM7X) {
    uint32_t err = 0;
    rc = dmu.StoreParameters(err);
    if (rc != SDO_OK)
      throw CliFailure::Device(
          T(147) + QLatin1Char('\n') + dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err), rc,
          dmu.LastAnswerData(), err);
  }
  // ResetNode returns a driver code instead of an SDO result, so it is passed in the driver slot
  // with SDO_DRIVER_ERROR.
  if (const uint32_t nmt = dmu.ResetNode(); nmt != 0)
    throw CliFailure::Device(T(144) + QLatin1Char('\n') + tCANopenPEAK::DecodePEAKError(nmt),
                             SDO_DRIVER_ERROR, 0, nmt);
  Report(ctx, newNode, newRate, true);
  // Compared with the rate this run uses on the bus, so giving the current index again prints no
  // note.
  if (newRate != busRate) ctx.note(T(1229).arg(BitRateText(newRate)));
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("config"),
    QStringLiteral("config [--node-id N] [--bitrate INDEX]   show or change node ID and bit rate "
                   "(taking effect at the reset that follows)"),
    runConfig);

}  // namespace
