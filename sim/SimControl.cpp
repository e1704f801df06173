/*
 * Turns one text line into an action on a simulated node and a one-line answer. The command word
 * is matched without regard to case; all commands but "list" then need a node ID that exists.
 * Commands not handled here go to the node's control(), and exceptions become error lines. No lock
 * is taken here, so a caller outside the bus thread must hold the bus mutex.
 */
#include "sim/SimControl.h"

#include <QStringList>
#include <stdexcept>

#include "sim/Simulation.h"

namespace sim {

QString RunSimControl(Simulation& simulation, const QString& line) {
  const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  const QString cmd = words.first().toLower();
  if (cmd == QLatin1String("list")) {
    QStringList rows;
    for (const auto& n : simulation.nodes())
      rows << QStringLiteral("%1=%2").arg(n->nodeId()).arg(n->typeName());
    return rows.join(u';');
  }
  if (words.size() < 2) return QStringLiteral("error: %1 needs a node ID").arg(cmd);
  bool ok = false;
  const uint id = words.at(1).toUInt(&ok);
  if (!ok || id < 1 || id > 127) return QStringLiteral("error: node ID %1 is not in 1..127").arg(words.at(1));
  SimCanOpenNode* node = simulation.node(uint8_t(id));
  if (!node) return QStringLiteral("error: no simulated device at node %1").arg(words.at(1));
  try {
    if (cmd == QLatin1String("reset") || cmd == QLatin1String("power")) {
      node->powerCycle();
      return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("fault")) {
      if (words.size() != 3) return QStringLiteral("error: fault needs NODE and one OPTION, or none");
      const QString opt = words.at(2);
      // "none" clears every fault of the node and of its bootloader; a reset keeps them.
      if (opt.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        node->faults() = {};
        node->bootloader().faults() = {};
        return QStringLiteral("ok");
      }
      const qsizetype eq = opt.indexOf(u'=');
      // Split at the first "=": "late=50" gives "late" and "50", while "silent" comes with an
      // empty value.
      if (!node->applyCommonOption(eq < 0 ? opt : opt.left(eq), eq < 0 ? QString() : opt.mid(eq + 1)))
        return QStringLiteral("error: unknown fault %1").arg(opt);
      return QStringLiteral("ok");
    }
    // The node ID is cut out: "pressure 5 2.5" reaches node 5 as {"pressure", "2.5"}.
    QStringList request = words.mid(2);
    request.prepend(cmd);
    const QString answer = node->control(request);
    // Only a null string means an unknown command; an empty answer is passed on.
    if (!answer.isNull()) return answer;
  } catch (const std::exception& e) {
    return QStringLiteral("error: %1").arg(QString::fromStdString(e.what()));
  }
  return QStringLiteral("error: unknown command %1").arg(cmd);
}

}  // namespace sim
