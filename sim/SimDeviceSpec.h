#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

namespace sim {

// One entry of a DEVICES list such as "1=TXB,range=0..10,unit=bar;2=TXA,rev=02.00;7=FOREIGN":
// node ID, type name and the options that follow it (a bare option has an empty value).
struct SimDeviceSpec {
  uint8_t nodeId = 0;
  QString type;
  QMap<QString, QString> options;
};

// The list of the demo bus, used when no list is given.
QString DemoDevices();

// Parses a DEVICES list; raises std::invalid_argument with a readable message on bad syntax.
QList<SimDeviceSpec> ParseDevices(const QString& text);

}  // namespace sim
