#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class IPrompter;
class tCANopenDMU;

// Searches a range of node IDs for transmitters. The fast scan first (NodeProbe) sends the identification
// request (upload of 0x1018/1) to every node of the range without waiting, collects the answers for one
// time-out, and then identifies only the nodes that answered, in ascending order, exactly as the
// sequential scan does (a connect per node). Both give the same rows and the same messages.
class BusScanner {
 public:
  // One row of the device search: the five grid columns.
  struct Row {
    uint8_t nodeId = 0;
    QString type;     // "TX-A", a type name, "Unknown" or empty
    QString range;    // "<start> .. <end> <unit>" or empty
    QString serial;   // unsigned decimal or empty
    QString product;  // unsigned decimal or empty
    QStringList cells() const;
  };

  BusScanner(tCANopenDMU& pDMU, IPrompter& pPrompter);

  void setRange(uint8_t pFirst, uint8_t pLast) {
    mFirst = pFirst;
    mLast = pLast;
  }
  // SDO time-out during the scan (ms); the device object's own time-out is restored afterwards.
  void setTimeout(uint16_t pTimeoutMs) { mTimeout = pTimeoutMs; }
  void setLocale(const QLocale& pLocale) { mLocale = pLocale; }

  // Called before each node is identified, with the node and the last node of the range.
  std::function<void(uint8_t node, uint8_t last)> onProgress;
  // Asked between steps (between probes, during the wait for their answers and between nodes); true
  // stops the scan and keeps the rows found so far. A cancelled job stops it as well, at once.
  std::function<bool()> isCancelled;
  // Called for each row as soon as it is found.
  std::function<void(const Row&)> onRow;

  QList<Row> Scan();
  QList<Row> ScanSequential();

  // Phase one of the fast scan: the nodes of the range that answered the identification request.
  QList<uint8_t> Probe();

 private:
  bool cancelled() const;
  // Connects to pNode and appends its row, if it gives one.
  void Identify(uint8_t pNode, QList<Row>& pRows);
  QList<Row> IdentifyAll(const QList<uint8_t>& pNodes);

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  uint8_t mFirst = 1;
  uint8_t mLast = 127;
  uint16_t mTimeout = 100;
  QLocale mLocale;
};
