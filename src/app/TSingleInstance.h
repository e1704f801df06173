#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// Makes sure only one copy of the program runs for a user: the first copy listens on a local socket
// named after the instance name (user-only); a later copy finds it, asks it to come to the front and
// ends without a window.
class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(const QString& name, QObject* parent = nullptr);

  // True when this is the only running copy (it now listens); false after asking the running copy
  // to restore itself.
  bool CheckSingleInstance();

  // The socket's full name: in the user's runtime folder.
  static QString ServerName(const QString& name);

 signals:
  // A later start asked this copy to restore its window and come to the front.
  void restoreRequested();

 private:
  void onNewConnection();

  QString mName;
  QLocalServer mServer;
};
