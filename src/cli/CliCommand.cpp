/*
 * Holds the table of commands and the helpers that commands use to read their arguments.
 * Registrars fill the table, and find looks a command up by name. A command takes its known
 * options out of its list with the Take functions, and RequireNoMoreArgs then refuses what is
 * left, so it has to come last. SetVerbatimArguments must have been called for the current list
 * before that, because the option search stops short of the tail it describes.
 */
#include "cli/CliCommand.h"

#include "cli/CliArguments.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"

namespace {
// The list is created at first use, so a registrar in any source file can append to it, whatever
// order the files are initialised in.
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

// The pointer leads into the list, so it must not be kept across a later registration, which may
// move the entries.
const CliCommand* CliCommandRegistrar::find(const QString& name) {
  for (const CliCommand& c : registry())
    if (c.name == name) return &c;
  return nullptr;
}

namespace {
qsizetype gVerbatim = 0;  // how many arguments at the end came after "--"

// Where name stands among the options of args, -1 when not there.
qsizetype OptionAt(const QStringList& args, const QString& name) {
  const qsizetype i = args.indexOf(name);
  // With 5 arguments, 2 of them from behind "--", a name counts as an option at index 0 to 2.
  return i >= 0 && i < args.size() - gVerbatim ? i : -1;
}

// Whether text is digits of the base only (with a leading "-" when allowed).
bool OnlyDigits(const QString& text, int base, bool minus) {
  const qsizetype first = minus && text.startsWith(u'-') ? 1 : 0;
  if (text.size() <= first) return false;
  for (qsizetype i = first; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool digit =
        (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    if (!digit) return false;
  }
  return true;
}
}  // namespace

void SetVerbatimArguments(qsizetype n) {
  gVerbatim = n;
}

// Takes the first occurrence; a repeated option stays in args and is refused by RequireNoMoreArgs.
// An empty value throws, so an empty result can only be the fallback.
QString TakeOption(QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = OptionAt(args, name);
  if (i < 0) return fallback;
  if (i + 1 >= args.size()) throw CliUsageError(QStringLiteral("%1 needs a value").arg(name));
  const QString value = args.at(i + 1);
  if (value.isEmpty()) throw CliUsageError(ResourceHandler.getResourceString(2400).arg(name));
  args.remove(i, 2);
  return value;
}

bool TakeFlag(QStringList& args, const QString& name) {
  bool found = false;
  // Removes repetitions too, so giving a flag twice is no error.
  for (qsizetype i = OptionAt(args, name); i >= 0; i = OptionAt(args, name)) {
    args.removeAt(i);
    found = true;
  }
  return found;
}

int TakeUnitOption(QStringList& args) {
  const QString name = TakeOption(args, QStringLiteral("--unit"));
  // -1 means not given; the caller chooses the unit then.
  if (name.isEmpty()) return -1;
  const int unit = PressureUnitIndexOf(name);
  if (unit < 0)
    throw CliUsageError(
        QStringLiteral("--unit must be one of Pa, bar, at, mmH2O, mHg, atm, psi, not \"%1\"").arg(name));
  return unit;
}

qint64 ParseInteger(const QString& text, const QString& what, qint64 min, qint64 max) {
  QString digits = text;
  int base = 10;
  if (text.startsWith(u'$')) {
    digits = text.mid(1);
    base = 16;
  } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    digits = text.mid(2);
    base = 16;
  }
  bool ok = false;
  const qint64 v = digits.toLongLong(&ok, base);
  // toLongLong would also accept surrounding blanks, a plus sign or a second "0x" as in "$0x10";
  // the digit check refuses these. A minus is allowed only in decimal. "0x1F" passes as 31.
  ok = ok && OnlyDigits(digits, base, base == 10);
  if (!ok || v < min || v > max)
    throw CliUsageError(
        QStringLiteral("%1: \"%2\" is not a number in %3..%4").arg(what, text).arg(min).arg(max));
  return v;
}

// Reads hexadecimal even without a prefix: "10" is 16 here but 10 in ParseInteger. Negative input
// is refused.
qint64 ParseHex(const QString& text, const QString& what, qint64 min, qint64 max) {
  QString t = text;
  if (t.startsWith(u'$'))
    t = t.mid(1);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    t = t.mid(2);
  bool ok = false;
  const qint64 v = t.toLongLong(&ok, 16);
  if (!ok || !OnlyDigits(t, 16, false) || v < min || v > max)
    throw CliUsageError(
        QStringLiteral("%1: \"%2\" is not a hexadecimal number in %3..%4")
            .arg(what, text, QString::number(min, 16).toUpper(), QString::number(max, 16).toUpper()));
  return v;
}

// A global option can still be here when it ended the line without a value; it gets a message of
// its own.
void RequireNoMoreArgs(const QStringList& args) {
  if (!args.isEmpty() && CliArguments::IsGlobalOption(args.first()))
    throw CliUsageError(ResourceHandler.getResourceString(2402).arg(args.first()));
  if (!args.isEmpty()) throw CliUsageError(QStringLiteral("unexpected argument \"%1\"").arg(args.first()));
}
