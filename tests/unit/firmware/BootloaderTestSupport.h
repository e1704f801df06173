#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>

// A firmware image for the tests: 0x1D at address 0 (the mark of a valid image), a pattern above.
inline std::array<uint8_t, 0x8000> TestFirmware(uint8_t pFirstByte = 0x1D) {
  std::array<uint8_t, 0x8000> image{};
  for (uint32_t a = 0; a < image.size(); ++a) image[a] = uint8_t(a * 13 + (a >> 8) + 5);
  image[0] = pFirstByte;
  return image;
}

// Intel-HEX text of pCount bytes from pImage at address 0, in 16-byte records, with the EOF record.
inline QByteArray HexTextOf(const uint8_t* pImage, uint32_t pCount) {
  QByteArray out;
  char buf[16];
  for (uint32_t a = 0; a < pCount; a += 16) {
    const uint32_t n = pCount - a < 16 ? pCount - a : 16;
    uint8_t sum = uint8_t(n + (a >> 8) + a);
    std::snprintf(buf, sizeof buf, ":%02X%04X00", unsigned(n), unsigned(a & 0xFFFF));
    out += buf;
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", pImage[a + i]);
      out += buf;
      sum = uint8_t(sum + pImage[a + i]);
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", uint8_t(-sum));
    out += buf;
  }
  out += ":00000001FF\r\n";
  return out;
}

inline bool WriteTextFile(const QString& pPath, const QByteArray& pText) {
  QFile f(pPath);
  return f.open(QIODevice::WriteOnly) && f.write(pText) == pText.size();
}
