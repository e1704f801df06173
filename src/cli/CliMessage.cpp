/*
 * Formats messages, failures, hex numbers and times, and writes the first two to stderr. One
 * process-wide flag, gJson, chooses between plain text in the local 8-bit encoding and compact
 * JSON, and both end in writeLine. setJson has to run before installQtMessageHandler, which looks
 * at the flag once and leaves Qt's own handler in place when it is off.
 */
#include "cli/CliMessage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>
#include <cstdio>

namespace {

bool gJson = false;

void writeLine(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fputc('\n', stderr);
  // Flushed per line, so that a reader at the other end of a pipe sees each message at once.
  std::fflush(stderr);
}

void writeObject(const QJsonObject& o) {
  writeLine(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const char* kind = "debug";
  if (type == QtInfoMsg) kind = "information";
  if (type == QtWarningMsg) kind = "warning";
  if (type == QtCriticalMsg || type == QtFatalMsg) kind = "error";
  QJsonObject o{{QStringLiteral("message"), QLatin1String(kind)}, {QStringLiteral("text"), text}};
  if (context.category) o.insert(QStringLiteral("category"), QLatin1String(context.category));
  writeObject(o);
}

}  // namespace

void CliMessage::setJson(bool pOn) {
  gJson = pOn;
}

bool CliMessage::json() {
  return gJson;
}

void CliMessage::print(IPrompter::Kind pKind, const QString& pText) {
  if (!gJson) {
    writeLine(pText.toLocal8Bit());
    return;
  }
  writeObject(QJsonObject{{QStringLiteral("message"), QLatin1String(IPrompter::KindName(pKind))},
                          {QStringLiteral("text"), pText}});
}

void CliMessage::printError(int pExitCode, const QString& pText, int pResultCode, uint32_t pCode,
                            const QJsonObject& pAlso) {
  if (!gJson) {
    writeLine(pText.toLocal8Bit());
    return;
  }
  // Starts from the caller's extra fields; a key of the same name in pAlso is overwritten by the
  // inserts below.
  QJsonObject error = pAlso;
  error.insert(QStringLiteral("exitCode"), pExitCode);
  error.insert(QStringLiteral("text"), pText);
  // A negative code means no device access was involved and becomes null.
  error.insert(QStringLiteral("resultCode"), pResultCode >= 0 ? QJsonValue(pResultCode) : QJsonValue());
  const QString hex = Hex(pCode, 8);
  if (pResultCode == 1) error.insert(QStringLiteral("abortCode"), hex);
  if (pResultCode == 2) error.insert(QStringLiteral("driverCode"), hex);
  writeObject(error);
}

QString CliMessage::Hex(uint32_t pValue, int pDigits) {
  // toUpper applies to the digits alone, so the prefix keeps its small x: 0x1a2b with 8 digits
  // gives "0x00001A2B".
  return QStringLiteral("0x") + QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

QString CliMessage::Time(std::chrono::system_clock::time_point pWhen) {
  const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(pWhen.time_since_epoch()).count();
  // Rounds down also before 1970, where plain division would round towards zero and leave a
  // negative fraction: -1 us gives second -1 and fraction 999999.
  const qint64 seconds = us >= 0 ? us / 1000000 : (us - 999999) / 1000000;
  const qint64 fraction = us - seconds * 1000000;
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
         QStringLiteral(".%1Z").arg(fraction, 6, 10, QLatin1Char('0'));
}

void CliMessage::installQtMessageHandler() {
  if (gJson) qInstallMessageHandler(qtMessage);
}
