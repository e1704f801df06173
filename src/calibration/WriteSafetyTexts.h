/*
 * Gives the messages about guarded writes consecutive numbers, from 1480 to 1506, for lookup
 * through CalText::Text.
 */
#pragma once

#include "calibration/CalibrationTexts.h"

// Text ids of the guarded register writes: signals, the calibration lock, reference questions, limits.
namespace CalText {

enum WriteSafetyId : int {
  ImplausibleSpanShift = 1480,
  ImplausibleZeroShift = 1481,
  InterruptedCalibration = 1482,
  InterruptedScaling = 1483,
  InterruptedRestore = 1484,
  InterruptedFinish = 1485,
  PleaseWait = 1486,
  WaitingWriteBack = 1487,
  WaitingScalingReset = 1488,
  WaitingWrites = 1489,
  CalibrationLocked = 1490,
  LockFailed = 1491,
  ForeignMaster = 1492,
  AnswerYesToUse = 1493,
  AnswerTooLong = 1494,
  RecordDamaged = 1495,
  KeepSucceeded = 1496,
  RunInProgress = 1497,
  PointNotMoved = 1498,
  // InputOffset::Acceptable fills this text and the next with two arguments, the offset and the
  // span, both with their unit, so translations need both placeholders.
  OffsetBeyondSpan = 1499,
  OffsetLarge = 1500,
  ReadingNow = 1501,
  Abandoned = 1502,
  PointReadingFailed = 1503,
  InterruptedNothingWritten = 1504,
  StepMeasuring = 1505,
  RestoreWriting = 1506,
};

}  // namespace CalText
