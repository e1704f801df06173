#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "can/CanMsg.h"

// Pairs expedited SDO answers with the requests they answer. A server answers its requests in the order
// they reached it, so an answer belongs to the oldest outstanding request of its server with the same
// multiplexer (index, subindex) and a fitting kind (an upload answer to an upload, a download
// confirmation to a download, an abort to a request it can answer: "write to a read-only object" only
// to a download, "read of a write-only object" only to an upload, any other abort to either).
// Requests of other masters on the bus, and requests whose waiter gave up, stay in the line without a
// waiter: their answers are dropped, so a late answer or an answer another master asked for is never
// taken for the answer to a later request.
//
// How long a request waits for its answer at most follows the SDO time-out in use: a request stays in
// line until it is answered, or until the time-out plus the recognised late span have passed since it
// left (keepSpan). An answer later than that finds no request of its own: it is dropped unless a request
// of the same object of ours waits at that moment, which then takes it.
//
// An SDO answer that no request in line explains (a stray: the answer to a request sent before this
// channel was opened, by an earlier run or another tool, or one later than the recognised span) marks
// its node unsettled for one time-out: a request to the node waits until the node has been quiet so
// long, so that the answers still in flight from before cannot be taken for its own.
class tSdoTracker {
 public:
  using clock = std::chrono::steady_clock;

  // The side that waits for an answer.
  struct Waiter {
    CanMsg answer;
    bool answered = false;
  };

  // The shortest span in which a late answer is still recognised, whatever the time-out.
  static constexpr std::chrono::milliseconds cKeepUnclaimed{1000};
  // Requests kept at most (the oldest unclaimed ones go first).
  static constexpr size_t cCapacity = 1024;

  // How long a request stays in line without an answer when the time-out in use is timeout: the
  // time-out, then the recognised late span (one more time-out, at least cKeepUnclaimed).
  static std::chrono::milliseconds keepSpan(std::chrono::milliseconds timeout);

  // The SDO time-out of our own exchanges (the span other masters' requests are kept follows it).
  void setTimeout(std::chrono::milliseconds timeout) { mTimeout = timeout; }
  std::chrono::milliseconds timeout() const { return mTimeout; }

  // A request left on the bus; waiter null when nobody takes its answer (another master's request).
  // Frames that are no expedited initiate request are ignored. An NMT command that ends a node's
  // answers (stop, reset node, reset communication) ends the outstanding requests of the nodes it
  // addresses that nobody waits for any more; start and pre-operational change nothing (a node answers
  // SDO in both states). A request to a node stopped meanwhile is never answered: given up, it is
  // forgotten at once, and another master's is not kept at all.
  void request(const CanMsg& msg, Waiter* waiter, clock::time_point now);
  // A frame arrived. For an SDO answer: the waiter it belongs to (its answer filled in), or null when the
  // answer is dropped. A boot-up message ends the node's outstanding requests.
  Waiter* received(const CanMsg& msg, clock::time_point now);
  // The waiter gave up (time-out or cancel) on its request, sent with this time-out: the request stays
  // in line without it for its keep span.
  void abandon(Waiter* waiter, std::chrono::milliseconds timeout);
  // Whether a request of ours that was given up still waits for its answer with the multiplexer of this
  // request. A new request with that multiplexer waits until it is answered (late) or forgotten: then
  // the answer to the new request cannot be mistaken for the late one, whatever order they come in.
  bool givenUpPending(const CanMsg& request, clock::time_point now);
  // Whether this request must not leave yet: a given-up request of the same object is pending, or its
  // node sent a stray answer less than one time-out ago.
  bool mustWait(const CanMsg& request, clock::time_point now);
  // Until when an answer to a request of ours that was given up may still come (none: nothing pending).
  std::optional<clock::time_point> givenUpUntil(clock::time_point now);
  // Forgets every request (the channel closed).
  void clear() {
    mEntries.clear();
    mLastStray.clear();
    mStopped.reset();
  }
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
    clock::time_point sent;
    std::optional<clock::time_point> expires;  // ours, given up: its own keep span; else the one in use
    bool givenUp = false;                      // ours, its waiter gone
    bool toStopped = false;                    // sent while its node was stopped: never answered
  };
  void prune(clock::time_point now);
  clock::time_point expiry(const Entry& e) const;
  void forgetNode(uint8_t node);

  std::deque<Entry> mEntries;  // in request order
  std::chrono::milliseconds mTimeout{cKeepUnclaimed};
  std::map<uint8_t, clock::time_point> mLastStray;  // per node
  std::bitset<128> mStopped;                        // nodes an NMT stop addressed last
};
