// filter [--on|--off] [--cutoff HZ]: the measurement filter of the device

#include <QJsonObject>
#include <QLocale>
#include <algorithm>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The C locale keeps the decimal point whatever the system's language, matching how runFilter
// parses --cutoff.
QString HzText(float hz) {
  return QLocale::c().toString(hz, 'g', QLocale::FloatingPointShortest);
}

// Only filter type 100 counts as on; every other value is reported as off. A cut-off of 0 shows as
// "-" in the text but stays 0 in the JSON. After a change, written adds "ok" to the object.
void Report(CliContext& ctx, const tCANopenDMU& dmu, bool written = false) {
  const bool on = dmu.FilterType() == 100;
  const float cutoff = dmu.FilterConstant();
  ctx.result(T(53) + QStringLiteral(": ") + T(on ? 54 : 1224) + QLatin1Char('\n') + T(55) +
                 QStringLiteral(": ") +
                 (cutoff == 0.0f ? QStringLiteral("-") : HzText(cutoff) + QStringLiteral(" Hz")),
             written ? QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                                   {QStringLiteral("on"), on},
                                   {QStringLiteral("cutoffHz"), double(cutoff)},
                                   {QStringLiteral("ok"), true}}
                     : QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                                   {QStringLiteral("on"), on},
                                   {QStringLiteral("cutoffHz"), double(cutoff)}});
}

// Takes the data of the device's last answer, so it belongs directly after the failed call, before
// any other transfer.
[[noreturn]] void Refused(tCANopenDMU& dmu, uint8_t rc, uint32_t err) {
  throw CliFailure::Device(T(142) + QLatin1Char('\n') + dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err),
                           rc, dmu.LastAnswerData(), err);
}

int runFilter(CliContext& ctx, QStringList args) {
  const bool on = TakeFlag(args, QStringLiteral("--on"));
  const bool off = TakeFlag(args, QStringLiteral("--off"));
  const QString cutoffText = TakeOption(args, QStringLiteral("--cutoff"));
  RequireNoMoreArgs(args);
  if (on && off) throw CliUsageError(QStringLiteral("--on and --off exclude each other"));
  float cutoff = 0.0f;
  if (!cutoffText.isEmpty()) {
    bool ok = false;
    const float wanted = QLocale::c().toFloat(cutoffText, &ok);
    const float* match = nullptr;
    // The loop variable is a reference because match keeps its address beyond the loop; a copy
    // would be gone by then. Text that is not a number leaves ok false, so match stays null and
    // the permitted values are listed.
    for (const float& f : kFilterFrequencies)
      if (ok && f == wanted) match = &f;
    if (!match) {
      QStringList list;
      for (float f : kFilterFrequencies) list << HzText(f);
      throw CliUsageError(QStringLiteral("--cutoff must be one of %1, not \"%2\"")
                              .arg(list.join(QStringLiteral(", ")), cutoffText));
    }
    cutoff = *match;
  }

  tCANopenDMU& dmu = ConnectDevice(ctx);
  // Stands before the report too, so an unsupported device is refused even when nothing is to be
  // changed.
  if (dmu.DMUType() != dtM7X && !dmu.IsTXAV2()) throw CliFailure(T(1227));
  if (!on && !off && cutoffText.isEmpty()) {
    Report(ctx, dmu);
    return 0;
  }
  // Without --cutoff the device's frequency is written back, as the tab shows it (none set: 100 Hz). One
  // that is not in the list has no selection on the tab: the change is refused before anything is sent.
  if (cutoffText.isEmpty()) {
    cutoff = dmu.FilterConstant() == 0.0f ? 100.0f : dmu.FilterConstant();
    if (std::find(kFilterFrequencies.begin(), kFilterFrequencies.end(), cutoff) == kFilterFrequencies.end())
      throw CliFailure(T(1201));
  }
  // The calls of the device-settings tab: filter type, then the cut-off frequency; nothing is stored.
  uint32_t err = 0;
  // With --cutoff alone the device's present type is written back unchanged, whatever its value,
  // so setting a frequency does not switch the filter on or off.
  const uint8_t type = on ? 100 : off ? 0 : dmu.FilterType();
  uint8_t rc = dmu.SetFilterType(type, err);
  if (rc != SDO_OK) Refused(dmu, rc, err);
  // Runs only once the filter type has been accepted. If this step is refused, the type already
  // written is not put back.
  rc = dmu.SetFilterConstantTXA(cutoff, err);
  if (rc != SDO_OK) Refused(dmu, rc, err);
  // The values shown are asked of dmu again rather than taken from type and cutoff.
  Report(ctx, dmu, true);
  ctx.note(T(1203));
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("filter"),
    QStringLiteral(
        "filter [--on|--off] [--cutoff HZ]\n"
        "                              show or change the measurement filter (written, not stored)"),
    runFilter);

}  // namespace
