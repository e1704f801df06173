// config-save FILE.dcf [--with-adjustment]: the configuration of the connected transmitter as a device
// configuration file.

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>

#include "can/BitTiming.h"
#include "can/SdoErrorText.h"
#include "canopen/DcfWriter.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/ConfigValue.h"
#include "device/TransmitterConfigReader.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

int runConfigSave(CliContext& ctx, QStringList args) {
  const bool withAdjustment = TakeFlag(args, QStringLiteral("--with-adjustment"));
  if (args.size() != 1 || args.first().isEmpty())
    throw CliUsageError(QStringLiteral("config-save needs exactly one file name"));
  const QString file = args.takeFirst();

  tCANopenDMU& dmu = ConnectDevice(ctx);
  // This check has to follow the connect, which is what identifies the device type.
  if (!ConfigObjects::Supported(dmu.DMUType())) throw CliFailure(T(2253));
  TransmitterConfigReader reader(dmu);
  DcfDocument doc;
  // The reader takes the bit rate in kbit/s, derived from the index this run uses on the bus:
  // 500000 bit/s becomes 500.
  const int kbit = int(BitRateOfTiming(BitTimingOfIndex(ctx.options().bitrate)) / 1000);
  // The whole configuration is read into doc before the file is written, so a failed read leaves
  // an existing file as it was. The failure names the object concerned and passes on its result,
  // abort code and driver code.
  if (!reader.Read(doc, withAdjustment, kbit)) {
    const auto& f = reader.Failure();
    throw CliFailure::Device(T(2237).arg(ConfigValue::Where(f.index, f.subindex),
                                         SdoErrorText(f.result, f.data, f.canErr, dmu.mNodeID)),
                             f.result, f.data, f.canErr);
  }
  DcfWriter::Info info;
  info.created = QDateTime::currentDateTime();
  info.description = QStringLiteral("Configuration of node %1").arg(dmu.mNodeID);
  QString error;
  if (!DcfWriter::Write(file, doc, info, &error)) throw CliFailure(T(2239).arg(file, error));
  // Counts the entries that can be written, not all that were saved: with one entry each of "ro",
  // "const", "rw" and "wo", the result reports 2.
  int values = 0;
  for (const DcfEntry& e : doc.entries)
    if (e.accessType != QLatin1String("ro") && e.accessType != QLatin1String("const")) ++values;
  ctx.result(T(2238).arg(dmu.mNodeID).arg(file).arg(values),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("file"), file},
                         {QStringLiteral("values"), values},
                         {QStringLiteral("ok"), true}});
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("config-save"),
    QStringLiteral("config-save FILE.dcf [--with-adjustment]   save the transmitter's "
                   "configuration as a device configuration file"),
    runConfigSave);

}  // namespace
