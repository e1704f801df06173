#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "canopen/DcfDocument.h"

// Writes a device configuration file (CiA 306, EDS version 4.0 with ParameterValue and
// [DeviceComissioning]) that python-canopen's import_od and other CANopen tools read: every entry of
// the document with its data type, access type and value; an index with entries other than
// subindex 0 becomes a RECORD (sub-entry 0 "Highest sub-index supported" added where the document
// has none).
class DcfWriter {
 public:
  struct Info {
    QString fileName;   // for [FileInfo] (Write: the path's name when empty)
    QDateTime created;  // now when not valid
    QString description;
  };

  static QStringList Lines(const DcfDocument& pDocument, const Info& pInfo);
  // Writes the lines with CR LF atomically; false with pError when it cannot (the old file stays whole).
  static bool Write(const QString& pPath, const DcfDocument& pDocument, const Info& pInfo,
                    QString* pError = nullptr);

  // The bit rates a file may name (kbit/s).
  static bool KnownBitRate(int pKbit);
};
