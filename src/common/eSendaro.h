#pragma once

#include <QString>
#include <stdexcept>

// The program's general error: misuse and unsupported device types raise it (or one of its
// descendants) with one of the system's message texts. Bus failures are result codes, never errors.
class eSendaro : public std::runtime_error {
 public:
  explicit eSendaro(const QString& message) : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& message() const { return mMessage; }

 private:
  QString mMessage;
};

// Error class of the utility routines (interpolation, key filter, delay, time-out helpers).
class eUtils : public eSendaro {
 public:
  using eSendaro::eSendaro;
};
