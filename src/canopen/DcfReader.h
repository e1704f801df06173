#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "canopen/DcfDocument.h"

// A strict reader of device configuration files: the rules of the electronic data sheet (EdsReader)
// plus a [DeviceComissioning] with a node ID of 1..127 and a known bit rate, an identity in
// [DeviceInfo], values (ParameterValue) that are values of their data type, and no DOMAIN with a
// value. A file it refuses gives the first rule broken, with its line where a line is at fault; no
// input, however hostile, makes it crash or read without bound.
class DcfReader {
 public:
  // The largest file read (bytes): a transmitter's configuration is a few kilobytes.
  static constexpr int kMaxSize = 1024 * 1024;
  // The longest text value (VISIBLE_STRING) taken.
  static constexpr int kMaxTextValue = 255;

  static std::optional<DcfDocument> Parse(const QByteArray& pText, QString* pError = nullptr);
  static std::optional<DcfDocument> ReadFile(const QString& pPath, QString* pError = nullptr);

  // The number a value stands for, "$NODEID+N" resolved with pNodeId; nullopt when the value is no
  // number of an integer data type (a text, a REAL).
  static std::optional<uint64_t> IntegerValue(const DcfEntry& pEntry, uint8_t pNodeId);
};
