#pragma once

// Qt Serial Bus logs every plugin load and bus event in its categories qt.canbus.*; both programs keep
// them quiet, unless QT_LOGGING_RULES asks for them.
void SilenceQtCanLogging();
