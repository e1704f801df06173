// info: the device information lines of a connect

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"

namespace {

int runInfo(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ConnectDevice(ctx);
  const QStringList lines = DeviceInfo::Lines(dmu, QLocale::c());
  if (ctx.options().json) {
    // The device-information fields as one object.
    QJsonObject fields{{QStringLiteral("node"), dmu.mNodeID},
                       {QStringLiteral("vendor"), VendorName(dmu.Vendor())},
                       {QStringLiteral("type"), DMUTypeName(dmu.DMUType())},
                       {QStringLiteral("found"), DeviceInfo::FoundLine(dmu)},
                       {QStringLiteral("productCode"), qint64(dmu.ProductCode())},
                       {QStringLiteral("serialNumber"), qint64(dmu.Serialnumber())},
                       {QStringLiteral("revision"), dmu.RevisionNumber()},
                       {QStringLiteral("unit"), dmu.PhysicalUnit()},
                       {QStringLiteral("unitIsPressure"), dmu.PhysicalUnitIsPressure()},
                       {QStringLiteral("rangeStart"), dmu.SpanStart()},
                       {QStringLiteral("rangeEnd"), dmu.SpanEnd()},
                       {QStringLiteral("range"), DeviceInfo::RangeText(dmu, QLocale::c())}};
    if (dmu.PhysicalUnitIsPressure()) {
      fields.insert(QStringLiteral("rangeStartBar"), dmu.SpanStartInBar());
      fields.insert(QStringLiteral("rangeEndBar"), dmu.SpanEndInBar());
    }
    ctx.result(QString(), fields);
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
  return 0;
}

const CliCommandRegistrar reg(QStringLiteral("info"),
                              QStringLiteral("info                          the device information lines"),
                              runInfo);

}  // namespace
