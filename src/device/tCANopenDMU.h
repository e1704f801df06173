#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "can/tCANopenPEAK.h"
#include "device/DMUTypes.h"
#include "device/Globals.h"
#include "device/tAccessCodes.h"

class IPrompter;
class QThread;

// One transmitter on the bus: identification (vendor, type, identity, revision, unit, range, pressure
// reference) and typed access to its objects, where the object used depends on the device type.
//
// Every accessor returns a result code (0 ok, 1 SDO abort, 2 driver refused with the driver code in
// pCAN_ERR, 3 no answer in time; the memory accessors add 255 = memory not offered) and delivers its
// value only on success. A device type without the object raises eSendaro before anything is sent.
class tCANopenDMU : public tCANopenPEAK {
 public:
  tCANopenDMU();
  ~tCANopenDMU() override;

  // The adapter is opened and closed through a plain tCANopenPEAK: both raise "NOT implemented!".
  uint32_t Init(uint8_t pBaudratenindex, uint8_t pHWType, uint16_t pAdresse, uint8_t pIRQ) override;
  uint32_t Close() override;

  // ---- Units and display (no bus traffic) ----
  static double ConvertBarToUnit(uint8_t pUnitIndex, double pValue);
  static double ConvertUnitToBar(uint8_t pUnitIndex, double pValue);
  // Decimals for showing a pressure of this device in unit pUnit (about 1/10000 of the span).
  uint8_t GetDisplayDigits(uint8_t pUnit);

  // ---- Identification and connection ----
  // Points the object at pNodeID and identifies the node. False when no supported transmitter answered
  // (DMUType() dtUnknown or dtNoDMU, pCAN_ERR the driver code or 0) or when a read of the identification
  // failed (IdentifyResult() says how). Failures while reading the single settings are shown through
  // prompter, one message each, and skipped: FieldRead and ConnectComplete tell what was read.
  bool Connect(uint8_t pNodeID, uint32_t& pCAN_ERR, IPrompter& prompter);
  // How the last identification failed: the result code of the read that failed (1 SDO abort with
  // IdentifyAbortCode, 2 driver or cancelled with the caller's pCAN_ERR, 3 no answer in time), or 0 when
  // every read was answered (the node then is of no supported type, or was identified).
  uint8_t IdentifyResult() const { return mIdentifyResult; }
  uint32_t IdentifyAbortCode() const { return mIdentifyAbortCode; }
  // The device object points at the node whose type the last Connect identified, as that type: only
  // then does anything write into the device's memories.
  bool TypeIdentified() const {
    return mIdentifiedNode != 0 && mIdentifiedNode == mNodeID && mIdentifiedType == FDMUType;
  }
  // Points the object at no device: no node, no type.
  void Forget();
  // Sets type and node by hand (the developer's shortcut); the node then counts as not identified.
  void SetTypeAndNode(tDMUType pType, uint8_t pNodeID);

  // The values a connect reads after identifying the node; FieldRead is true when the last Connect read
  // that value (a value not read is not shown, not even as 0).
  enum tConnectField : uint32_t {
    cfProductCode = 1u << 0,
    cfSerialNumber = 1u << 1,
    cfRevision = 1u << 2,
    cfUnit = 1u << 3,
    cfDecimals = 1u << 4,
    cfRange = 1u << 5,  // start and end, in the device unit and in bar
    cfPressureReference = 1u << 6,
    cfFilter = 1u << 7,
    cfTransmission = 1u << 8,
    cfAutoOperational = 1u << 9,
  };
  bool FieldRead(tConnectField pField) const { return (mFieldsRead & pField) != 0; }
  // The last Connect identified the node and read every value of its type.
  bool ConnectComplete() const { return TypeIdentified() && mFailedSteps == 0; }
  // Steps of the last Connect that failed (each shown through the prompter).
  int FailedConnectSteps() const { return mFailedSteps; }

  // Debug builds check that the object is used (exchanges, changes of node and type) only on the thread
  // it is bound to: the window's job worker, or the thread that created it (the command line's main
  // thread). UsedOnItsThread tells whether the calling thread is that one.
  void BindToThread(QThread* pThread) { mOwnerThread.store(pThread); }
  bool UsedOnItsThread() const;
  tVendor GetVendor(uint32_t& pCAN_ERR);
  tDMUType GetDMUType(uint32_t& pCAN_ERR);
  uint8_t GetProductCode(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetSerialNumber(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetRevisionNumber(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetPhysicalUnit(uint8_t& pData, bool& pUnitIsPressure, uint32_t& pCAN_ERR);
  uint8_t GetDecimalDigits(uint8_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetSpanStart(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetSpanEnd(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetSpanStartInBar(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetSpanEndInBar(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetDruckkennung(tDruckKennung& pData, uint32_t& pCAN_ERR);

  // SDO upload / download of the addressed node. W_Object indicates the size pLen only to M-7*
  // devices; after an answered exchange pData holds the answer's data bytes (the abort code on 1).
  uint8_t R_Object(uint16_t pIndex, uint8_t pSubIndex, uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t W_Object(uint16_t pIndex, uint8_t pSubIndex, uint32_t& pData, uint32_t& pCAN_ERR, uint8_t pLen);
  // Text of a failed accessor; raises "Unknown Errorcode!" for codes other than 1, 2, 3.
  QString DecodeErrorMessage(uint8_t pErrorCode, uint32_t pData, uint32_t pCAN_ERR) const;
  // Data bytes of the last answered exchange (the abort code after an abort).
  uint32_t LastAnswerData() const { return mLastData; }
  // The first access through R_Object or W_Object that failed since ForgetFailedAccess (or since the
  // object was made), the cause of what failed after it: its result code, 0 when none failed, and the
  // abort code (result 1) or the driver code (result 2). A caller that reports only a text leaves the
  // codes here for its own caller.
  uint8_t FailedAccessResult() const { return mFailedResult; }
  uint32_t FailedAccessCode() const { return mFailedCode; }
  void ForgetFailedAccess() {
    mFailedResult = 0;
    mFailedCode = 0;
  }

  // ---- Measurement ----
  uint8_t GetPressureValue(double& pData, uint32_t& pCAN_ERR);
  // Pressure in bar. On a failure pData is -273.0, except after an SDO abort (result 1), where it holds
  // the abort code so that the caller can show the abort text.
  uint8_t GetPressureValueInBar(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetTemperature(double& pData, uint32_t& pCAN_ERR);
  uint8_t GetPressureValueDigit(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetPressureADValue(uint32_t& pData, uint32_t& pCAN_ERR);

  // ---- Filter, PDO, auto-operational ----
  uint8_t GetFilterType(uint8_t& pData, uint32_t& pCAN_ERR);
  uint8_t SetFilterType(uint8_t pData, uint32_t& pCAN_ERR);
  uint8_t GetFilterConstantTXA(float& pData, uint32_t& pCAN_ERR);
  uint8_t SetFilterConstantTXA(float pData, uint32_t& pCAN_ERR);
  uint8_t GetTransmissionType(uint8_t& pData, uint32_t& pCAN_ERR);
  uint8_t SetTransmissionType(uint8_t pData, uint32_t& pCAN_ERR);
  uint8_t GetEventTimer(uint16_t& pData, uint32_t& pCAN_ERR);
  uint8_t SetEventTimer(uint16_t pData, uint32_t& pCAN_ERR);
  uint8_t GetCOBid_PDO(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetCOBid_Sync(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetPDO_Mapping(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetAutoOperational(bool& pData, uint32_t& pCAN_ERR);
  uint8_t SetAutoOperational(bool pData, uint32_t& pCAN_ERR);

  // ---- Diagnosis and production data ----
  uint8_t GetErrorRegister(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetStatusRegister(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t GetSW_Version(QString& pData, uint32_t& pCAN_ERR);
  uint8_t GetHW_Version(QString& pData, uint32_t& pCAN_ERR);
  uint8_t GetHeartbeat(uint16_t& pData, uint32_t pCAN_ERR);
  uint8_t GetHerstelldatum(QString& pData, uint32_t& pCAN_ERR);
  uint8_t GetKopfNr(QString& pData, uint32_t& pCAN_ERR);

  // ---- Parameter storage and communication settings ----
  // Write "save" / "load" with the time-out raised to at least 1500 ms (with its size only to an M-7*,
  // as every download).
  uint8_t StoreParameters(uint32_t& pCAN_ERR);
  uint8_t RestoreParameters(uint32_t& pCAN_ERR);
  // Take effect in the device after a reset. A node ID outside 1..127 or a bit-rate index above 7 raises
  // the range error before anything is sent.
  uint8_t SetNodeID(uint8_t pNodeID);
  uint8_t SetBitRate(uint8_t pBitRate);

  // ---- Adjustment, access and memory ----
  uint8_t GetInputOffsetInBar(double& pData, uint32_t& pCAN_ERR);
  uint8_t WriteInputOffsetInBar(double pData, uint32_t& pCAN_ERR);
  uint8_t WriteInputScaling1InBar(double pData, uint32_t& pCAN_ERR);
  uint8_t WriteInputScaling2InBar(double pData, uint32_t& pCAN_ERR);
  uint8_t AI_Autozero(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t WriteCalibrationAccessCode(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t ISE_Reset(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t ReadMemory(tMemoryType pMemoryType, uint8_t pAdr, uint8_t& pData, uint32_t& pCAN_ERR);
  uint8_t WriteMemory(tMemoryType pMemoryType, uint8_t pAdr, uint8_t pValue, uint32_t& pCAN_ERR);
  bool SwitchJ1939toCANopen();

  // ---- Properties ----
  tDMUType DMUType() const { return FDMUType; }
  void setDMUType(tDMUType pType);
  tVendor Vendor() const { return FVendor; }
  uint32_t ProductCode() const { return FProductCode; }
  uint32_t Serialnumber() const { return FSerialnumber; }
  QString RevisionNumber() const { return FRevisionNumber; }
  QString PhysicalUnit() const { return FPhysicalUnit; }
  uint8_t PhysicalUnitIndex() const { return FPhysicalUnitIndex; }
  // False when the unit is a force or mass (PhysicalUnitIndex then indexes the force and mass table).
  bool PhysicalUnitIsPressure() const { return FPhysicalUnitIsPressure; }
  double SpanStartInBar() const { return FSpanStartInBar; }
  double SpanEndInBar() const { return FSpanEndInBar; }
  double SpanEnd() const { return FSpanEnd; }
  double SpanStart() const { return FSpanStart; }
  tDruckKennung Druckkennung() const { return FDruckKennung; }
  uint8_t DecimalDigits() const { return FDecimalDigits; }
  double PressureValueInBar() const { return FPressureValueInBar; }
  void setPressureValueInBar(double pValue) { FPressureValueInBar = pValue; }
  uint8_t DisplayDigits() const { return FDisplayDigits; }
  uint8_t FilterType() const { return FFilterType; }
  float FilterConstant() const { return FFilterConstant; }
  bool AutoOperational() const { return FAutoOperational; }
  uint8_t TransmissionType() const { return FTransmissionType; }
  uint16_t EventTimer() const { return FEventTimer; }

  // The codes sent to unlock protected objects (the delivered codes until the owner sets others).
  const tAccessCodes& accessCodes() const { return mAccessCodes; }
  void setAccessCodes(const tAccessCodes& pCodes) { mAccessCodes = pCodes; }

  // True for dtTXA with a firmware revision of at least "02.00" (text comparison).
  bool IsTXAV2() const;

 protected:
  // The node and type the last Connect identified (node 0: none).
  uint8_t mIdentifiedNode = 0;
  tDMUType mIdentifiedType = dtNoDMU;
  uint32_t mFieldsRead = 0;  // tConnectField bits
  int mFailedSteps = 0;

  tDMUType FDMUType = dtNoDMU;
  tVendor FVendor = vUnknown;
  uint32_t FProductCode = 0;
  uint32_t FSerialnumber = 0;
  QString FRevisionNumber;
  QString FPhysicalUnit;
  uint8_t FPhysicalUnitIndex = 0;
  double FSpanStartInBar = 0.0;
  double FSpanEndInBar = 0.0;
  double FSpanEnd = 0.0;
  double FSpanStart = 0.0;
  tDruckKennung FDruckKennung = dkNo;
  uint8_t FDecimalDigits = 0;
  double FPressureValueInBar = 0.0;
  uint8_t FDisplayDigits = 0;
  uint8_t FFilterType = 0;
  float FFilterConstant = 0.0f;
  bool FAutoOperational = false;
  uint8_t FTransmissionType = 0;
  uint16_t FEventTimer = 0;
  bool FPhysicalUnitIsPressure = true;

 private:
  void ReadSettingsAfterIdentification(IPrompter& prompter);
  // Notes the read of the identification that failed (see IdentifyResult).
  void IdentifyFailed(uint8_t pResult);
  // Raises when a memory cell is to be written while the type is not identified.
  void RequireIdentifiedForWrite(uint16_t pIndex, uint8_t pSubIndex) const;
  void AssertUsedOnItsThread() const;
  uint8_t ReadSpan(bool pEnd, double& pData, uint32_t& pCAN_ERR);
  // Reads subindex 1 of the type's measurement-coded object (pIndexTXA for the TX-A family, pIndexOther
  // for the TX-B family and the M-7*) and scales it; pRound rounds the float codings to 5 decimals.
  uint8_t ReadMeasurementObject(uint16_t pIndexTXA, uint16_t pIndexOther, bool pRound, double& pData,
                                uint32_t& pCAN_ERR);
  uint8_t WriteAdjustment(uint16_t pIndexA, uint16_t pIndexBM, double pData, uint32_t& pCAN_ERR);
  uint8_t WriteWithAccessCode(uint32_t pAccessCode, uint16_t pIndex, uint8_t pSubIndex, uint32_t pValue,
                              uint32_t& pCAN_ERR);
  uint8_t ReadChecked(uint16_t pIndex, uint8_t pSubIndex, uint32_t pMax, uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t ReadVersionText(uint16_t pIndex, QString& pData, uint32_t& pCAN_ERR);
  bool Answered(uint8_t pResult) const { return pResult == 0 && mLastData == 0; }
  uint8_t WriteSignature(uint16_t pIndex, uint32_t pSignature, uint32_t& pCAN_ERR);
  double DecimalScale() const;

  uint32_t mLastData = 0;
  uint8_t mFailedResult = 0;
  uint32_t mFailedCode = 0;
  // Keeps the codes of the first failed access for FailedAccessResult.
  void NoteAccess(uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR);
  uint8_t mIdentifyResult = 0;
  uint32_t mIdentifyAbortCode = 0;
  std::atomic<QThread*> mOwnerThread;
  tAccessCodes mAccessCodes = tAccessCodes::Delivered();
};
