/*
 * Mutes the qt.canbus categories unless QT_LOGGING_RULES is set, even to empty.
 */
#include "common/QtCanLogging.h"

#include <QLoggingCategory>

void SilenceQtCanLogging() {
  if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) return;
  QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus*=false"));
}
