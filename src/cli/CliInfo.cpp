// info: the device information lines of a connect

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"

namespace {

int runInfo(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  // The lines are shown whatever the connect could read (a value not read stays empty); a failed step
  // makes the command fail afterwards.
  tCANopenDMU& dmu = ConnectDevice(ctx, false);
  const QStringList lines = DeviceInfo::Lines(dmu, QLocale::c());
  if (ctx.options().json) {
    // The device-information fields as one object; a value not read is left out.
    using F = tCANopenDMU;
    QJsonObject fields{{QStringLiteral("node"), dmu.mNodeID},
                       {QStringLiteral("vendor"), VendorName(dmu.Vendor())},
                       {QStringLiteral("type"), DMUTypeName(dmu.DMUType())},
                       {QStringLiteral("found"), DeviceInfo::FoundLine(dmu)}};
    if (dmu.FieldRead(F::cfProductCode))
      fields.insert(QStringLiteral("productCode"), qint64(dmu.ProductCode()));
    if (dmu.FieldRead(F::cfSerialNumber))
      fields.insert(QStringLiteral("serialNumber"), qint64(dmu.Serialnumber()));
    if (dmu.FieldRead(F::cfRevision)) fields.insert(QStringLiteral("revision"), dmu.RevisionNumber());
    if (dmu.FieldRead(F::cfUnit)) {
      fields.insert(QStringLiteral("unit"), dmu.PhysicalUnit());
      fields.insert(QStringLiteral("unitIsPressure"), dmu.PhysicalUnitIsPressure());
    }
    if (dmu.FieldRead(F::cfRange)) {
      fields.insert(QStringLiteral("rangeStart"), dmu.SpanStart());
      fields.insert(QStringLiteral("rangeEnd"), dmu.SpanEnd());
      fields.insert(QStringLiteral("range"), DeviceInfo::RangeText(dmu, QLocale::c()));
      if (dmu.PhysicalUnitIsPressure()) {
        fields.insert(QStringLiteral("rangeStartBar"), dmu.SpanStartInBar());
        fields.insert(QStringLiteral("rangeEndBar"), dmu.SpanEndInBar());
      }
    }
    ctx.result(QString(), fields);
    RequireCompleteConnect(dmu);
    return 0;
  }
  for (int i = 0; i < lines.size(); ++i) {
    ctx.out() << lines.at(i) << '\n';
    // A first-generation TX-A is told apart right after the found line, as in the window.
    if (i == 0 && dmu.DMUType() == dtTXAV1) {
      ctx.out().flush();
      ctx.prompter().information(ResourceHandler.getResourceString(47));
    }
  }
  ctx.out().flush();
  RequireCompleteConnect(dmu);
  return 0;
}

const CliCommandRegistrar reg(QStringLiteral("info"),
                              QStringLiteral("info                          the device information lines"),
                              runInfo);

}  // namespace
