#include "drivers/QtCanChannel.h"

#include <QAbstractSocket>
#include <QCanBus>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

#include "drivers/BitRateCheck.h"
#include "drivers/SocketCanBitRate.h"
#include "drivers/SocketCanState.h"
#include "sim/CanFrameConversion.h"

namespace {

// The longest wait for a plugin to connect, or to write what it queues and disconnect.
constexpr auto kStateChangeLimit = std::chrono::milliseconds(1000);

}  // namespace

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
  // Without a rate to set, none at all: Qt's SocketCAN plugin would otherwise try its default rate, and
  // on an interface that is up that fails with lines on stderr.
  mDevice->setConfigurationParameter(QCanBusDevice::BitRateKey,
                                     setBitRate ? QVariant::fromValue(bitRate) : QVariant());
  if (!mDevice->connectDevice() || mDevice->state() == QCanBusDevice::UnconnectedState) {
    mError = QStringLiteral("Cannot open CAN interface %1:%2: %3")
                 .arg(mPlugin, mInterface, mDevice->errorString());
    mDevice.reset();
    return false;
  }
  // Some plugins connect asynchronously (Qt's virtual bus through a socket): wait for the state to change.
  // Qt's virtual bus says nothing when its socket fails (the device stays connecting): the socket's own
  // error ends the wait and is the reason.
  const QAbstractSocket* socket = mDevice->findChild<QAbstractSocket*>();
  auto socketFailed = [socket] {
    return socket && socket->state() == QAbstractSocket::UnconnectedState &&
           socket->error() != QAbstractSocket::UnknownSocketError;
  };
  const auto deadline = Clock::now() + kStateChangeLimit;
  while (mDevice->state() == QCanBusDevice::ConnectingState && !socketFailed() &&
         runLoopUntil(deadline, Until::StateChanged)) {
  }
  if (mDevice->state() != QCanBusDevice::ConnectedState) {
    QString reason = socketFailed() ? socket->errorString() : mDevice->errorString();
    if (reason.isEmpty() && mDevice->state() == QCanBusDevice::ConnectingState)
      reason = QStringLiteral("no connection within %1 ms").arg(kStateChangeLimit.count());
    if (reason.isEmpty()) reason = QStringLiteral("the plugin gave no reason");
    mError = QStringLiteral("Cannot open CAN interface %1:%2: %3").arg(mPlugin, mInterface, reason);
    mDevice.reset();
    return false;
  }
  return true;
}

uint32_t QtCanChannel::currentBitRate() const {
  if (mPlugin != QLatin1String("socketcan")) return 0;
  return SocketCanRunningBitRate(mInterface);
}

int64_t QtCanChannel::openSocketCan(uint32_t bitRate) {
  const SocketCanLink link = SocketCanLinkOf(mInterface);
  if (!link.found) return -1;
  if (!link.up) {
    mError = SocketCanState::Text(mInterface, link, bitRate);
    return CAN_ERR_BUSOFF;
  }
  // Setting the rate of an interface that is up fails anyway: it must already run at the wanted one.
  if (link.bitRate != 0 && link.bitRate != bitRate) {
    mError = BitRateCheck::Mismatch(mInterface, bitRate, link.bitRate, false);
    return CAN_ERR_ILLPARAMVAL;
  }
  return connectAt(bitRate, false) ? CAN_ERR_OK : CAN_ERR_ILLHW;
}

uint32_t QtCanChannel::open(uint32_t bitRate) {
  close();
  mError.clear();
  mBitRate = bitRate;
  if (mPlugin == QLatin1String("socketcan") && bitRate != 0) {
    const int64_t rc = openSocketCan(bitRate);
    if (rc >= 0) return uint32_t(rc);
  }
  bool rateSet = bitRate != 0;
  if (!connectAt(bitRate, rateSet)) {
    const QString firstError = mError;
    // The interface may refuse to be configured (no right to set its bit rate): that is fine as long
    // as it already runs at the wanted bit rate, which the check below makes sure of.
    rateSet = false;
    if (bitRate == 0 || !connectAt(bitRate, false)) {
      mError = firstError;
      return mError.contains(QLatin1String("plugin"), Qt::CaseInsensitive) ? CAN_ERR_NOVXD : CAN_ERR_ILLHW;
    }
  }
  // A plugin that could not set the bit rate may still have connected: compare with the rate the
  // interface really runs at, and never stay on the bus at another one.
  const QString mismatch = BitRateCheck::Mismatch(mInterface, bitRate, currentBitRate(), rateSet);
  if (!mismatch.isEmpty()) {
    close();
    mError = mismatch;
    return CAN_ERR_ILLPARAMVAL;
  }
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::close() {
  if (mDevice) {
    // The last frames, such as an NMT reset sent just before the program ends, go out before the
    // connection closes: frames the plugin still queues are written first; then the disconnection runs to
    // its end, which for a socket (Qt's virtual bus) means after everything written before it.
    const auto deadline = Clock::now() + kStateChangeLimit;
    while (mDevice->state() == QCanBusDevice::ConnectedState && mDevice->framesToWrite() > 0 &&
           runLoopUntil(deadline, Until::Written)) {
    }
    if (mDevice->state() == QCanBusDevice::ConnectedState) mDevice->disconnectDevice();
    while (mDevice->state() == QCanBusDevice::ClosingState && runLoopUntil(deadline, Until::StateChanged)) {
    }
    mDevice.reset();
  }
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::status() {
  if (!mDevice) return CAN_ERR_ILLCLIENT;
  if (mDevice->state() != QCanBusDevice::ConnectedState) return CAN_ERR_BUSOFF;
  if (mPlugin == QLatin1String("socketcan")) return SocketCanState::StatusCode(SocketCanLinkOf(mInterface));
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::write(const CanMsg& msg) {
  if (!mDevice) return CAN_ERR_ILLCLIENT;
  if (msg.Len > 8) return CAN_ERR_ILLPARAMVAL;
  if (mDevice->framesToWrite() > 512) {
    runLoop(10, Until::Written);  // let the plugin hand queued frames to the interface
    if (mDevice->framesToWrite() > 512) return CAN_ERR_QXMTFULL;
  }
  if (!mDevice->writeFrame(FrameOfCanMsg(msg))) return writeFailed();
  return CAN_ERR_OK;
}

uint32_t QtCanChannel::writeFailed() {
  mError = mDevice->errorString();
  if (mPlugin != QLatin1String("socketcan")) return CAN_ERR_QXMTFULL;
  // The plugin says only what the system call said ("Network is down", "No buffer space available").
  const SocketCanLink link = SocketCanLinkOf(mInterface);
  const QString text = SocketCanState::Text(mInterface, link, mBitRate);
  mError = text.isEmpty() ? SocketCanState::QueueFullText(mInterface, mBitRate) : text;
  const uint32_t code = SocketCanState::StatusCode(link);
  return code != CAN_ERR_OK ? code : CAN_ERR_QXMTFULL;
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
  runLoop(0, Until::Received);  // take in what the plugin has pending
  return takeFrame(msg) ? CAN_ERR_OK : CAN_ERR_QRCVEMPTY;
}

uint32_t QtCanChannel::readTimeout(CanMsg& msg, uint32_t timeoutMs) {
  if (!mDevice) return CAN_ERR_QRCVEMPTY;
  if (takeFrame(msg)) return CAN_ERR_OK;
  runLoop(timeoutMs, Until::Received);
  return takeFrame(msg) ? CAN_ERR_OK : CAN_ERR_QRCVEMPTY;
}

bool QtCanChannel::runLoopUntil(Clock::time_point deadline, Until until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  runLoop(uint32_t(left), until);
  return true;
}

void QtCanChannel::runLoop(uint32_t timeoutMs, Until until) {
  QEventLoop loop;
  // Only a read can be woken: opening and closing wait for their own signals.
  const bool wakeable = until == Until::Received;
  if (wakeable) {
    std::lock_guard lock(mWakeMutex);
    if (mWakeRequested) {
      mWakeRequested = false;
      if (timeoutMs > 0) return;
    }
    mLoop = &loop;
  }
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (until == Until::Written)
    QObject::connect(mDevice.get(), &QCanBusDevice::framesWritten, &loop, &QEventLoop::quit);
  else if (until == Until::Received)
    QObject::connect(mDevice.get(), &QCanBusDevice::framesReceived, &loop, &QEventLoop::quit);
  else if (until == Until::StateChanged) {
    QObject::connect(mDevice.get(), &QCanBusDevice::stateChanged, &loop, &QEventLoop::quit);
    for (QAbstractSocket* socket : mDevice->findChildren<QAbstractSocket*>())
      QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
  }
  timer.start(int(timeoutMs));
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!wakeable) return;
  std::lock_guard lock(mWakeMutex);
  mLoop = nullptr;
  mWakeRequested = false;
}

void QtCanChannel::wake() {
  std::lock_guard lock(mWakeMutex);
  mWakeRequested = true;
  // Posted to the reading thread's loop: quit runs there (a loop that ended meanwhile drops the event).
  if (mLoop) QMetaObject::invokeMethod(mLoop, &QEventLoop::quit, Qt::QueuedConnection);
}
