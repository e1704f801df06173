/*
 * Gives the calibration code its message texts by number: a caller picks an enumerator, and Text()
 * fetches the string for it from the global resource handler. The numbers are the keys of the
 * lookup, so a changed value makes its callers show another string.
 */
#pragma once

#include <QString>

#include "common/TResourceHandler.h"

// Text ids of the calibration area (German id N, English 3000 + N).
namespace CalText {

// Unscoped on purpose of use: an enumerator converts to int without a cast. Each value is written
// out, so removing or inserting an entry shifts no other id.
enum Id : int {
  ReadManufacturingDateFailed = 1400,
  ReadHeadNumberFailed = 1401,
  ReadRegistersFailed = 1402,
  ReadFieldValueFailed = 1403,
  ProgramFSFailed = 1404,
  ProgramZSFailed = 1405,
  IseResetFailed = 1406,
  ResetFailed = 1407,
  CancelWriteBack = 1408,
  WriteBackFailed = 1409,
  WriteDateFailed = 1412,
  ReadDateFailed = 1413,
  PastDate = 1414,
  ResetOffsetFailed = 1415,
  ResetScalingFailed = 1416,
  NoRecords = 1417,
  RecordsHeader = 1418,
  PressRestoreAgain = 1419,
  ChooseBackup = 1420,
  RestoreExplained = 1421,
  TypePlate = 1422,
  CalibrationGroup = 1423,
  HeadNumber = 1424,
  SerialNumber = 1425,
  ManufacturingDate = 1426,
  RecordIncomplete = 1427,
  RestoreWriteFailed = 1428,
  Restored = 1429,
  RecordFileFailed = 1430,
  StepStopped = 1431,
  TargetOutOfRange = 1432,
  SpanNegative = 1433,
  StepNoEffect = 1434,
  RegisterOutOfRange = 1435,
  ReferenceNotNumber = 1436,
  Simulation = 1437,
  AdjustmentReset = 1438,
  OffsetWritten = 1439,
  AutozeroDone = 1440,
  DateWritten = 1441,
  NoRegisters = 1442,
  InvalidDeviceDate = 1443,
  ChangesStored = 1444,
  ChangesDiscarded = 1445,
  RestoreFailed = 1446,
  Implausible = 1448,
  ImplausibleRange = 1449,
  ImplausibleSpan = 1450,
  ImplausibleZero = 1451,
  WriteBackWarning = 1452,
  CloseAnyway = 1454,
  WriteBackAgain = 1455,
  ActiveAtNextReset = 1456,
  ReferenceFar = 1457,
  RunFinished = 1458,
  RunCancelled = 1459,
  RunWriteBackFailed = 1460,
  ApplyStep = 1461,
  StepAnswers = 1462,
  InputEnded = 1463,
  CalibrationCancelled = 1464,
  UnknownAnswer = 1465,
  CloseAnywayConfirm = 1466,
  WaitForPressure = 1468,
  PressureNotReached = 1469,
  PointSent = 1470,
};

// Takes int rather than Id, so ids declared elsewhere work too. Callers append to the result or
// fill it with arg(), so a text used with arg() has to keep its placeholders.
inline QString Text(int id) {
  return ResourceHandler.getResourceString(id);
}

}  // namespace CalText
