#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class tCANopenDMU;
class IPrompter;

// One row of the write list: EEPROM address and byte value as hexadecimal texts.
struct tEepromWriteRow {
  QString adr;
  QString dat;
};

// "EE Write Multiple": writes a short list of address/value pairs into the EEPROM access object 0x20FF
// (subindex = address) of a TX-B family device. Rows with an empty address or value are skipped. Every
// other row must hold hexadecimal texts of 00..FF: a row that does not raises the conversion or range
// error before anything is written. A pair that cannot be written gives one line of the device error
// text; the next pair follows. The bus is held for the whole list.
class tEepromWriteList {
 public:
  tEepromWriteList(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

  // The error lines. On a device outside the TX-B family the message "Momentan nur TX-B!" is shown
  // and nothing is written.
  QStringList Write(const QList<tEepromWriteRow>& pRows);

 private:
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
};
