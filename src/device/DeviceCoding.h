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

// Text of the error raised when a value does not fit the width it is kept in.
inline QString RangeErrorText() {
  return QStringLiteral("Range check error");
}

// Raises the range error unless pValue fits in pMax.
inline void RequireFits(uint32_t pValue, uint32_t pMax) {
  if (pValue > pMax) throw eSendaro(RangeErrorText());
}

}  // namespace DeviceCoding
