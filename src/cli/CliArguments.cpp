/*
 * Takes the command line apart in stages over one shrinking list. The part behind "--" is set
 * aside first, then --json is removed, assignments are split, the language is applied, and the
 * global options before and after the command word are taken out through takeGlobal. What remains
 * becomes arguments, with the set-aside part at its end. The length of that tail goes to
 * SetVerbatimArguments, so that TakeOption and TakeFlag do not look for option names in it. The
 * stages depend on this order, and the first fault found ends the parse with CliUsageError.
 */
#include "cli/CliArguments.h"

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

int LanguageOf(const QString& lang) {
  if (lang == QLatin1String("de")) return 0;
  if (lang == QLatin1String("en")) return 1;
  throw CliUsageError(QStringLiteral("--lang must be de or en"));
}

// "--name=value" as two arguments.
QStringList SplitAssignments(const QStringList& args) {
  QStringList out;
  for (const QString& a : args) {
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    // The name needs at least one character after the dashes: "--=x" has eq 2 and stays whole. The
    // first "=" splits, so "--trace=a=b" becomes "--trace" and "a=b". "--unit=" yields an empty
    // value, which the constructor refuses later.
    if (a.startsWith(QLatin1String("--")) && eq > 2) {
      out << a.left(eq) << a.mid(eq + 1);
    } else {
      out << a;
    }
  }
  return out;
}

bool IsHelp(const QString& a) {
  return a == QLatin1String("--help") || a == QLatin1String("-h");
}

// The global options that a command also has for itself: after its command word they are the command's.
bool CommandHas(const QString& command, const QString& name) {
  return (command == QLatin1String("config") && name == QLatin1String("--bitrate")) ||
         (command == QLatin1String("sim") && name == QLatin1String("--channel")) ||
         (command == QLatin1String("wait-node") && name == QLatin1String("--timeout"));
}

}  // namespace

bool CliArguments::IsGlobalOption(const QString& pName) {
  static const QStringList names{"--channel", "--hardware", "--bitrate", "--timeout",
                                 "--node",    "--lang",     "--trace"};
  return names.contains(pName);
}

bool CliArguments::takeGlobal(const QString& name, const QString& value) {
  if (name == QLatin1String("--channel")) {
    // Blanks around a channel name are refused, not trimmed away.
    if (value.trimmed() != value) throw CliUsageError(T(2450).arg(name, value));
    options.channel = value;
    options.channelSource = CliGlobalOptions::ChannelSource::Option;
  } else if (name == QLatin1String("--hardware"))
    options.hardware = uint8_t(ParseInteger(value, name, 0, 255));
  else if (name == QLatin1String("--bitrate")) {
    // ParseInteger throws outside 0..7, so the narrowing cast loses nothing; the other numeric
    // options rely on their ranges in the same way.
    options.bitrate = uint8_t(ParseInteger(value, name, 0, 7));
    options.bitrateGiven = true;
  } else if (name == QLatin1String("--timeout"))
    options.timeout = uint16_t(ParseInteger(value, name, 1, 65535));
  else if (name == QLatin1String("--node"))
    options.node = uint8_t(ParseInteger(value, name, 0, 127));
  else if (name == QLatin1String("--lang"))
    ResourceHandler.mLanguageId = options.language = LanguageOf(value);
  else if (name == QLatin1String("--trace"))
    options.trace = value;
  else
    return false;
  return true;
}

CliArguments::CliArguments(QStringList args) {
  // "--" ends the options: what follows are the command's arguments as they are (a value "-5", a file
  // named "--help").
  QStringList verbatim;
  if (const qsizetype end = args.indexOf(QStringLiteral("--")); end >= 0) {
    verbatim = args.mid(end + 1);
    args.resize(end);
  }
  // Comes after the cut, so a "--json" behind "--" stays an argument of the command.
  options.json = args.removeAll(QStringLiteral("--json")) > 0;
  args = SplitAssignments(args);
  // The language first, so that every later message is in it.
  for (qsizetype i = 0; i + 1 < args.size(); ++i)
    if (args.at(i) == QLatin1String("--lang") && !args.at(i + 1).isEmpty())
      takeGlobal(args.at(i), args.at(i + 1));
  // Without --lang this takes over the language already in force; with it, both sides are equal by
  // now.
  options.language = ResourceHandler.mLanguageId;

  // Global options before the command word.
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("-"))) {
    const QString name = args.takeFirst();
    if (IsHelp(name)) {
      help = true;
      continue;
    }
    if (name == QLatin1String("--version")) {
      version = true;
      continue;
    }
    if (!IsGlobalOption(name)) throw CliUsageError(QStringLiteral("unknown option %1").arg(name));
    if (args.isEmpty()) throw CliUsageError(QStringLiteral("%1 needs a value").arg(name));
    const QString value = args.takeFirst();
    if (value.isEmpty()) throw CliUsageError(T(2400).arg(name));
    takeGlobal(name, value);
  }
  if (args.isEmpty()) {
    // With nothing but "--" in front, the first argument behind it is the command word: "-- zero"
    // runs zero.
    if (verbatim.isEmpty()) return;
    args << verbatim.takeFirst();
  }
  command = args.takeFirst();
  if (command.isEmpty()) throw CliUsageError(T(2401).arg(0));

  // After the command word: its help, the global options no command has, and no empty argument.
  for (qsizetype i = 0; i < args.size();) {
    // Each removal below continues without advancing i, because the next argument has moved into
    // its place.
    const QString a = args.at(i);
    if (a.isEmpty()) {
      const QString before = i > 0 ? args.at(i - 1) : QString();
      throw CliUsageError(before.startsWith(QLatin1String("--")) ? T(2400).arg(before) : T(2401).arg(i + 1));
    }
    if (IsHelp(a)) {
      help = true;
      args.removeAt(i);
      continue;
    }
    // A global option at the very end has no value to take and stays in args: "zero --node" is
    // then refused by RequireNoMoreArgs.
    if (IsGlobalOption(a) && !CommandHas(command, a) && i + 1 < args.size()) {
      if (args.at(i + 1).isEmpty()) throw CliUsageError(T(2400).arg(a));
      takeGlobal(a, args.at(i + 1));
      args.remove(i, 2);
      continue;
    }
    ++i;
  }
  // Positions go on counting from args: with two arguments before "--", an empty first one behind
  // it is reported as number 3.
  for (qsizetype i = 0; i < verbatim.size(); ++i)
    if (verbatim.at(i).isEmpty()) throw CliUsageError(T(2401).arg(args.size() + i + 1));
  arguments = args + verbatim;
  // Counted after verbatim may have given up its first entry as the command word, so it matches
  // the tail of arguments.
  SetVerbatimArguments(verbatim.size());
}
