#include "cli/CliCommand.h"

#include "cli/CliArguments.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"

namespace {
QList<CliCommand>& registry() {
  static QList<CliCommand> list;
  return list;
}
}  // namespace

CliCommandRegistrar::CliCommandRegistrar(const QString& name, const QString& usage,
                                         std::function<int(CliContext&, QStringList)> run) {
  registry().append({name, usage, std::move(run)});
}

const QList<CliCommand>& CliCommandRegistrar::commands() {
  return registry();
}

const CliCommand* CliCommandRegistrar::find(const QString& name) {
  for (const CliCommand& c : registry())
    if (c.name == name) return &c;
  return nullptr;
}

QString TakeOption(QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = args.indexOf(name);
  if (i < 0) return fallback;
  if (i + 1 >= args.size()) throw CliUsageError(QStringLiteral("%1 needs a value").arg(name));
  const QString value = args.at(i + 1);
  if (value.isEmpty()) throw CliUsageError(ResourceHandler.getResourceString(2400).arg(name));
  args.remove(i, 2);
  return value;
}

bool TakeFlag(QStringList& args, const QString& name) {
  return args.removeAll(name) > 0;
}

int TakeUnitOption(QStringList& args) {
  const QString name = TakeOption(args, QStringLiteral("--unit"));
  if (name.isEmpty()) return -1;
  const int unit = PressureUnitIndexOf(name);
  if (unit < 0)
    throw CliUsageError(
        QStringLiteral("--unit must be one of Pa, bar, at, mmH2O, mHg, atm, psi, not \"%1\"").arg(name));
  return unit;
}

qint64 ParseInteger(const QString& text, const QString& what, qint64 min, qint64 max) {
  bool ok = false;
  qint64 v = 0;
  if (text.startsWith(u'$'))
    v = text.mid(1).toLongLong(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = text.mid(2).toLongLong(&ok, 16);
  else
    v = text.toLongLong(&ok, 10);
  if (!ok || v < min || v > max)
    throw CliUsageError(
        QStringLiteral("%1: \"%2\" is not a number in %3..%4").arg(what, text).arg(min).arg(max));
  return v;
}

qint64 ParseHex(const QString& text, const QString& what, qint64 min, qint64 max) {
  QString t = text;
  if (t.startsWith(u'$'))
    t = t.mid(1);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    t = t.mid(2);
  bool ok = false;
  const qint64 v = t.toLongLong(&ok, 16);
  if (!ok || v < min || v > max)
    throw CliUsageError(
        QStringLiteral("%1: \"%2\" is not a hexadecimal number in %3..%4")
            .arg(what, text, QString::number(min, 16).toUpper(), QString::number(max, 16).toUpper()));
  return v;
}

void RequireNoMoreArgs(const QStringList& args) {
  if (!args.isEmpty() && CliArguments::IsGlobalOption(args.first()))
    throw CliUsageError(ResourceHandler.getResourceString(2402).arg(args.first()));
  if (!args.isEmpty()) throw CliUsageError(QStringLiteral("unexpected argument \"%1\"").arg(args.first()));
}
