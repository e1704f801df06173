#include "TSingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
// What a later start sends: the restore request of the running copy.
const QByteArray kRestore = "RESTORE 0463 F120\n";
}  // namespace

TSingleInstance::TSingleInstance(const QString& name, QObject* parent) : QObject(parent), mName(name) {
  connect(&mServer, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
}

QString TSingleInstance::ServerName(const QString& name) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return name;
  return QDir(dir).filePath(name);
}

bool TSingleInstance::CheckSingleInstance() {
  const QString server = ServerName(mName);
  for (int attempt = 0; attempt < 2; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(server);
    if (socket.waitForConnected(500)) {
      socket.write(kRestore);
      socket.waitForBytesWritten(500);
      socket.disconnectFromServer();
      return false;
    }
    // Nobody answers: a socket file left behind by a copy that ended abnormally is taken over.
    QLocalServer::removeServer(server);
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (mServer.listen(server)) return true;
  }
  // Neither listening nor reaching a running copy: run without the single-instance guard.
  return true;
}

void TSingleInstance::onNewConnection() {
  while (QLocalSocket* socket = mServer.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine() == kRestore) emit restoreRequested();
      }
    });
  }
}
