#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "canopen/DcfDocument.h"

class IPrompter;
class tCANopenDMU;

// Writes a device configuration file into the connected, identified transmitter. Prepare checks the
// whole file against the device before anything is sent (identity, objects of the type, data types,
// values) and lists what differs; Apply writes only what differs, in an order that cannot cut the
// program off from the node (communication, PDO mapping before its PDO, settings, adjustment, the
// node ID last), stores, resets, reconnects and reads every value back.
class TransmitterConfigLoader {
 public:
  struct tOptions {
    bool withAdjustment = false;  // the customer adjustment belongs to one sensor: only when asked
    uint8_t newNodeId = 0;        // 0 keeps the node ID
  };
  enum class tState { Same, Planned, Skipped, Written, Verified, Failed, NotWritten };
  struct tRow {
    uint16_t index = 0;
    uint8_t subindex = 0;  // index 0: the node ID
    QString name;
    QString deviceValue;  // empty when the device does not have it
    QString fileValue;
    bool write = false;  // differs, and is to be written
    tState state = tState::Same;
    uint8_t result = 0;  // of the failed access: 1 SDO abort, 2 driver refused, 3 no answer in time
    uint32_t abortCode = 0;
    uint32_t canErr = 0;
    QString reason;    // why it failed, in the program's wording
    uint32_t raw = 0;  // the file's value as data bytes, for the device's current node ID
    uint8_t size = 0;
    int rank = 0;  // place in the order of writing
  };

  TransmitterConfigLoader(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

  // False with Refusal() when the file does not fit the device; DeviceFailed() tells whether that was a
  // failed read of the device rather than the file. Nothing is written.
  bool Prepare(const DcfDocument& pDocument, const tOptions& pOptions);
  QString Refusal() const { return mRefusal; }
  bool DeviceFailed() const { return mDeviceFailed; }
  const QList<tRow>& Rows() const { return mRows; }
  int Differences() const;

  // Writes, stores, resets, reconnects and verifies; true when every value of the file that was to be
  // in the device was read back as it is in the file.
  bool Apply();

 private:
  bool Refuse(const QString& pText, bool pDevice = false);
  void Fail(tRow& pRow, uint8_t pResult, uint32_t pData, uint32_t pCanErr);
  bool WriteRow(tRow& pRow);
  void Verify(uint8_t pNode);

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  DcfDocument mDocument;
  tOptions mOptions;
  QList<tRow> mRows;
  QString mRefusal;
  bool mDeviceFailed = false;
  bool mForeignReset = false;  // in the last Apply, another master reset the node during the writes
};
