#pragma once

#include <QString>
#include <cstdint>

// The adapter status as the development page "Diverses" shows it. A code of the driver's table gives
// its text; a code that combines several of them (the driver ORs its status bits) gives their texts
// joined by ", ", the handle errors 0x1400, 0x1800, 0x1C00 counted as one part each; bits outside the
// table end the text as "Unbekannter Status $XXXX", so that the panel never keeps a stale status.
QString CanStatusText(uint32_t pCode);
