/*
 * Builds a text dump of the connected transmitter and saves it. WriteDiagnosisFile drives the
 * whole: it asks the prompter for a path, lets Lines read the device through R_Object and hands
 * the finished list to Write. The text is complete in memory before the file is written, and a
 * read that fails becomes a line of the dump instead of ending it.
 */
#include "eeprom/DiagnosisFile.h"

#include <QLocale>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tTextFile.h"
#include "device/DMUTypes.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"

namespace DiagnosisFile {

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString Hex(uint32_t v, int digits) {
  return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

QString Separator() {
  return QStringLiteral("*****");
}

// Short date and long time of the system's locale, without the time zone.
QString DateTimeText(const QDateTime& pNow) {
  const QLocale locale = QLocale::system();
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // In a Qt time format "t" stands for the time zone; without it "HH:mm:ss t" keeps a trailing
  // blank, which trimmed() takes off.
  timeFormat.remove(QLatin1Char('t'));
  return locale.toString(pNow.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(pNow.time(), timeFormat.trimmed());
}

// last is the highest subindex read, itself included: 0x81 gives 130 lines, 0xFF gives 256.
struct tSection {
  uint16_t object;
  int last;
};

}  // namespace

QString DefaultName(uint32_t pSerialNumber) {
  return ResourceHandler.getResourceString(603).arg(pSerialNumber);
}

QStringList Lines(tCANopenDMU& pDMU, IPrompter& /*pPrompter*/, const QDateTime& pNow) {
  const tDMUType type = pDMU.DMUType();
  QList<tSection> sections;
  if (IsTXAFamily(type))
    sections = {{0x20FF, 0x81}, {0x20FE, 0x81}};
  else if (IsTXBFamily(type) || type == dtM7X)
    sections = {{0x20FF, 0xFF}};
  else
    throw eSendaro(T(1801));

  QStringList l;
  l << QStringLiteral("Diagnosis file for pressure transmitter!") << QString();
  l << QStringLiteral("DMU-type\t") + DMUTypeName(type);
  l << QStringLiteral("E#: \t") + QString::number(pDMU.ProductCode());
  l << QStringLiteral("S#: \t") + QString::number(pDMU.Serialnumber());
  l << QStringLiteral("Rev:\t") + pDMU.RevisionNumber();
  l << DateTimeText(pNow) << QString() << Separator();
  l << QStringLiteral("Read OD Index 1800h, Subindex1: ");
  uint32_t data = 0, canErr = 0;
  uint8_t rc = pDMU.R_Object(0x1800, 1, data, canErr);
  l << (rc == SDO_OK ? Hex(data, 8) : DeviceErrorText(rc, data, canErr, pDMU.mNodeID));

  for (const tSection& s : sections) {
    // sub is an int because a uint8_t would wrap from 255 to 0 and never pass a last of 0xFF.
    for (int sub = 0; sub <= s.last; ++sub) {
      data = 0;
      canErr = 0;
      rc = pDMU.R_Object(s.object, uint8_t(sub), data, canErr);
      // A good read joins subindex and value without a gap, so 0x3C at subindex 5 gives "053C"; a
      // failed one has a tab and the error text after the subindex.
      l << (rc == SDO_OK ? Hex(uint32_t(sub), 2) + Hex(data, 2)
                         : Hex(uint32_t(sub), 2) + QLatin1Char('\t') +
                               DeviceErrorText(rc, data, canErr, pDMU.mNodeID));
    }
    l << Separator();
  }
  return l;
}

bool Write(const QString& pPath, const QStringList& pLines, QString* pError) {
  return tTextFile::WriteCrLfLines(pPath, pLines, pError);
}

bool WriteDiagnosisFile(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  const QString path = pPrompter.saveFileName(QString(), T(1819), DefaultName(pDMU.Serialnumber()));
  if (path.isEmpty()) return false;
  // eSendaro from Lines is not caught here: for an unsupported type the caller gets it after the
  // file question, and no file is written.
  const QStringList lines = Lines(pDMU, pPrompter);
  QString error;
  if (!Write(path, lines, &error)) {
    pPrompter.error(T(1821).arg(path, error));
    return false;
  }
  pPrompter.information(T(1820).arg(path));
  return true;
}

}  // namespace DiagnosisFile
