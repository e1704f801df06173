#pragma once

#include <QList>
#include <chrono>
#include <cstdint>
#include <functional>

class tCANopenPEAK;
struct CanMsg;

// Finds the nodes of a range that answer at all: sends the identification request (upload of 0x1018/1)
// to every node of the range without waiting, and collects the answers for one time-out after the last
// request. What the nodes are is for the caller to find out.
class NodeProbe {
 public:
  explicit NodeProbe(tCANopenPEAK& pMaster) : mMaster(pMaster) {}

  void setRange(uint8_t pFirst, uint8_t pLast) {
    mFirst = pFirst;
    mLast = pLast;
  }
  // How long after the last request answers are still taken (ms).
  void setTimeout(uint16_t pTimeoutMs) { mTimeout = pTimeoutMs; }
  // Asked between probes and during the wait for their answers; true stops the probe (no nodes). A
  // cancelled job stops it as well, at once.
  std::function<bool()> isCancelled;

  // The nodes of the range that answered, in ascending order.
  QList<uint8_t> Probe();

  // An answer to the identification request, from any node.
  static bool IsIdentityAnswer(const CanMsg& pMsg);

 private:
  using clock = std::chrono::steady_clock;
  bool cancelled() const;
  // Reads the frames already received into pRecord, until the queue is empty or pUntil has passed.
  void TakeQueued(const std::function<bool(const CanMsg&)>& pRecord, clock::time_point pUntil);

  tCANopenPEAK& mMaster;
  uint8_t mFirst = 1;
  uint8_t mLast = 127;
  uint16_t mTimeout = 100;
};
