#pragma once

#include <QString>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/eSendaro.h"

// Codings of the transmitters' 32-bit object values.
namespace DeviceCoding {

inline float FloatOfBits(uint32_t pBits) {
  return std::bit_cast<float>(pBits);
}

// A measured value rounded to 5 decimals, half to even.
inline double RoundTo5Decimals(double pValue) {
  return std::nearbyint(pValue * 100000.0) / 100000.0;
}

inline uint32_t BitsOfFloat(float pValue) {
  return std::bit_cast<uint32_t>(pValue);
}

// The one rounding rule of every integer-coded write: a value in device steps becomes the nearest whole
// number of steps (halves away from zero). A value the device can hold is so written exactly, whatever
// binary rounding the unit conversions brought in (0.29 * 100 = 28.999999999999996 writes 29).
inline double RoundToStep(double pSteps) {
  return std::round(pSteps);
}

// Text of the error raised when a value does not fit the width it is kept in.
inline QString RangeErrorText() {
  return QStringLiteral("Range check error");
}

// Raises the range error unless pValue fits in pMax.
inline void RequireFits(uint32_t pValue, uint32_t pMax) {
  if (pValue > pMax) throw eSendaro(RangeErrorText());
}

}  // namespace DeviceCoding
