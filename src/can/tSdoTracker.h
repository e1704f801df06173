#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

#include "can/CanMsg.h"

// Pairs expedited SDO answers with the requests they answer. A server answers its requests in the order
// they reached it, so an answer belongs to the oldest outstanding request of its server with the same
// multiplexer (index, subindex) and a fitting kind (an upload answer to an upload, a download
// confirmation to a download, an abort to either). Requests of other masters on the bus, and requests
// whose waiter gave up, stay in the line without a waiter: their answers are dropped, so a late answer
// or an answer another master asked for is never taken for the answer to a later request.
class tSdoTracker {
 public:
  using clock = std::chrono::steady_clock;

  // The side that waits for an answer.
  struct Waiter {
    CanMsg answer;
    bool answered = false;
  };

  // How long a request nobody waits for keeps its place (a late answer is dropped until then).
  static constexpr std::chrono::milliseconds cKeepUnclaimed{1000};
  // Requests kept at most (the oldest unclaimed ones go first).
  static constexpr size_t cCapacity = 1024;

  // A request left on the bus; waiter null when nobody takes its answer (another master's request).
  // Frames that are no expedited initiate request are ignored. An NMT command ends the outstanding
  // requests of the nodes it addresses that nobody waits for any more (a stopped node dropped them, a
  // reset one forgot them).
  void request(const CanMsg& msg, Waiter* waiter, clock::time_point now);
  // A frame arrived. For an SDO answer: the waiter it belongs to (its answer filled in), or null when the
  // answer is dropped. A boot-up message ends the node's outstanding requests.
  Waiter* received(const CanMsg& msg, clock::time_point now);
  // The waiter gave up (time-out or cancel): its request stays in line without it for keep.
  void abandon(Waiter* waiter, clock::time_point now, std::chrono::milliseconds keep);
  // Whether a request of ours that was given up still waits for its answer with the multiplexer of this
  // request. A new request with that multiplexer waits until it is answered (late) or forgotten: then
  // the answer to the new request cannot be mistaken for the late one, whatever order they come in.
  bool givenUpPending(const CanMsg& request, clock::time_point now);
  // Forgets every request (the channel closed).
  void clear() { mEntries.clear(); }
  size_t outstanding() const { return mEntries.size(); }

  static bool IsRequest(const CanMsg& msg);
  static bool IsAnswer(const CanMsg& msg);

 private:
  enum Kind : uint8_t { Upload, Download };
  struct Entry {
    uint8_t node;
    Kind kind;
    uint32_t mux;
    Waiter* waiter;
    clock::time_point expires;
    bool givenUp = false;  // ours, its waiter gone
  };
  void prune(clock::time_point now);

  std::deque<Entry> mEntries;  // in request order
};
