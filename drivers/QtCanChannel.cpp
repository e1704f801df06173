#include "drivers/QtCanChannel.h"

#include <QCanBus>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include "sim/CanFrameConversion.h"

QtCanChannel::QtCanChannel(const QString& plugin, const QString& interfaceName)
    : mPlugin(plugin), mInterface(interfaceName) {}

QtCanChannel::~QtCanChannel() {
  close();
}

bool QtCanChannel::connectAt(uint32_t bitRate, bool setBitRate) {
  QString error;
  mDevice.reset(QCanBus::instance()->createDevice(mPlugin, mInterface, &error));
  if (!mDevice) {
    mError = QStringLiteral("Cannot open CAN interface %1:%2: %3").arg(mPlugin, mInterface, error);
    return false;
  }
  if (setBitRate) mDevice->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant::fromValue(bitRate));
  if (!mDevice->connectDevice() || mDevice->state() == QCanBusDevice::UnconnectedState) {
    mError = QStringLiteral("Cannot open CAN interface %1:%2: %3")
                 .arg(mPlugin, mInterface, mDevice->errorString());
    mDevice.reset();
    return false;
  }
  // Some plugins connect asynchronously: give them a moment.
  for (int i = 0; i < 50 && mDevice->state() == QCanBusDevice::ConnectingState; ++i) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (mDevice->state() != QCanBusDevice::ConnectedState) {
    mError = QStringLiteral("Cannot open CAN interface %1:%2: %3")
                 .arg(mPlugin, mInterface, mDevice->errorString());
    mDevice.reset();
    return false;
  }
  return true;
}

uint32_t QtCanChannel::currentBitRate() const {
  if (mPlugin != QLatin1String("socketcan")) return 0;
  QProcess ip;
  ip.start(QStringLiteral("ip"), {QStringLiteral("-details"), QStringLiteral("-json"), QStringLiteral("link"),
                                  QStringLiteral("show"), QStringLiteral("dev"), mInterface});
  if (!ip.waitForFinished(2000)) return 0;
  const QJsonArray links = QJsonDocument::fromJson(ip.readAllStandardOutput()).array();
  if (links.isEmpty()) return 0;
  const QJsonObject info = links.first().toObject().value(QStringLiteral("linkinfo")).toObject();
  return info.value(QStringLiteral("info_data"))
      .toObject()
      .value(QStringLiteral("bittiming"))
      .toObject()
      .value(QStringLiteral("bitrate"))
      .toVariant()
      .toUInt();
}

uint32_t QtCanChannel::open(uint32_t bitRate) {
  close();
  mError.clear();
  if (connectAt(bitRate, bitRate != 0)) return CAN_ERR_OK;
  const QString firstError = mError;
  // The interface may refuse to be configured (no right to set its bit rate): that is fine as long as
  // it already runs at the wanted bit rate.
  if (bitRate != 0 && connectAt(bitRate, false)) {
    const uint32_t running = currentBitRate();
    if (running == bitRate) return CAN_ERR_OK;
    mDevice.reset();
    mError = QStringLiteral(
                 "The bit rate of %1 cannot be set to %2 bit/s (it runs at %3). Run: "
                 "sudo ip link set %1 down && sudo ip link set %1 type can bitrate %2 && "
                 "sudo ip link set %1 up")
                 .arg(mInterface)
                 .arg(bitRate)
                 .arg(running ? QString::number(running) + QStringLiteral(" bit/s")
                              : QStringLiteral("an unknown rate"));
    return CAN_ERR_ILLPARAMVAL;
  }
  mError = firstError;
  return mError.contains(QLatin1String("plugin"), Qt::CaseInsensitive) ? CAN_ERR_NOVXD : CAN_ERR_ILLHW;
}

uint32_t QtCanChannel::close() {
  if (mDevice) {
    // Writes are queued (by the plugin, or in a socket's buffer): let the last frames, such as an NMT
    // reset sent just before the program ends, go out before the connection closes.
    for (int i = 0; i < 100 && mDevice->state() == QCanBusDevice::ConnectedState; ++i) {
      const bool pending = mDevice->framesToWrite() > 0;
      QEventLoop loop;
      QTimer::singleShot(pending ? 10 : 20, &loop, &QEventLoop::quit);
      loop.exec(QEventLoop::ExcludeUserInputEvents);
      if (!pending) break;
    }
    mDevice->disconnectDevice();
    mDevice.reset();
  }
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::status() {
  if (!mDevice) return CAN_ERR_ILLCLIENT;
  if (mDevice->state() != QCanBusDevice::ConnectedState) return CAN_ERR_BUSOFF;
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::write(const CanMsg& msg) {
  if (!mDevice) return CAN_ERR_ILLCLIENT;
  if (msg.Len > 8) return CAN_ERR_ILLPARAMVAL;
  if (mDevice->framesToWrite() > 512) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (mDevice->framesToWrite() > 512) return CAN_ERR_QXMTFULL;
  }
  if (!mDevice->writeFrame(FrameOfCanMsg(msg))) {
    mError = mDevice->errorString();
    return CAN_ERR_QXMTFULL;
  }
  return CAN_ERR_OK;
}

bool QtCanChannel::takeFrame(CanMsg& msg) {
  while (mDevice && mDevice->framesAvailable() > 0) {
    if (CanMsgOfFrame(mDevice->readFrame(), msg)) return true;
  }
  return false;
}

uint32_t QtCanChannel::read(CanMsg& msg) {
  if (!mDevice) return CAN_ERR_QRCVEMPTY;
  if (takeFrame(msg)) return CAN_ERR_OK;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return takeFrame(msg) ? CAN_ERR_OK : CAN_ERR_QRCVEMPTY;
}

uint32_t QtCanChannel::readTimeout(CanMsg& msg, uint32_t timeoutMs) {
  if (!mDevice) return CAN_ERR_QRCVEMPTY;
  if (read(msg) == CAN_ERR_OK) return CAN_ERR_OK;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(mDevice.get(), &QCanBusDevice::framesReceived, &loop, &QEventLoop::quit);
  timer.start(int(timeoutMs));
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return takeFrame(msg) ? CAN_ERR_OK : CAN_ERR_QRCVEMPTY;
}
