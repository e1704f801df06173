#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SdoTestFrames.h"
#include "can/tSdoTracker.h"

// Whose answer is it, on a bus shared with other masters and earlier runs: the tracker on a clock of the
// test's own (every time in milliseconds from the test's start).
namespace {

using namespace sdoframes;
using clock = tSdoTracker::clock;
using std::chrono::milliseconds;

constexpr uint8_t kNode = 5;
constexpr uint16_t kIndex = 0x6000;
constexpr uint8_t kSub = 1;

const clock::time_point t0 = clock::now();
clock::time_point At(int ms) {
  return t0 + milliseconds(ms);
}

enum class Outcome { OwnAnswer, AnotherAnswer, TimeOut };

const char* Name(Outcome o) {
  switch (o) {
    case Outcome::OwnAnswer:
      return "own answer";
    case Outcome::AnotherAnswer:
      return "another master's answer";
    case Outcome::TimeOut:
      return "time-out";
  }
  return "?";
}

// One exchange of ours on a bus where another master reads the same object: the node answers every
// request nodeDelay after it (so in order), each answer carrying the number of its request.
struct TimingRow {
  const char* name;
  std::vector<int> otherRequests;  // when the other master asks
  int nodeDelay;
  int ourRequest;
  int timeout;
  Outcome expected;
};

Outcome RunExchange(const TimingRow& row) {
  struct Event {
    int at;
    int order;  // at the same time: requests, then our give-up, then answers
    enum { Request, GiveUp, Answer } kind;
    int request;  // number of the request (ours: -1 when a request)
  };
  std::vector<Event> events;
  std::vector<int> requests = row.otherRequests;
  requests.push_back(row.ourRequest);
  std::sort(requests.begin(), requests.end());
  const int ours = int(std::find(requests.begin(), requests.end(), row.ourRequest) - requests.begin());
  for (int i = 0; i < int(requests.size()); ++i) {
    events.push_back({requests[size_t(i)], 0, Event::Request, i});
    events.push_back({requests[size_t(i)] + row.nodeDelay, 2, Event::Answer, i});
  }
  events.push_back({row.ourRequest + row.timeout, 1, Event::GiveUp, ours});
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });

  tSdoTracker tracker;
  tracker.setTimeout(milliseconds(row.timeout));
  tSdoTracker::Waiter waiter;
  bool gaveUp = false;
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Request:
        tracker.request(Upload(kNode, kIndex, kSub), e.request == ours ? &waiter : nullptr, At(e.at));
        break;
      case Event::GiveUp:
        if (!waiter.answered) {
          tracker.abandon(&waiter, milliseconds(row.timeout));
          gaveUp = true;
        }
        break;
      case Event::Answer:
        tracker.received(UploadAnswer(kNode, kIndex, kSub, uint8_t(e.request)), At(e.at));
        break;
    }
  }
  if (!waiter.answered || gaveUp) return Outcome::TimeOut;
  return waiter.answer.Data[4] == ours ? Outcome::OwnAnswer : Outcome::AnotherAnswer;
}

std::vector<int> Every(int period, int from, int to) {
  std::vector<int> times;
  for (int t = from; t <= to; t += period) times.push_back(t);
  return times;
}

TEST(SdoAnswerMatchingTest, AnotherMastersRequestKeepsItsPlaceForOurTimeOutAndTheLateSpan) {
  const TimingRow rows[] = {
      {"quiet bus", {}, 50, 0, 100, Outcome::OwnAnswer},
      {"node slower than the time-out", {}, 150, 0, 100, Outcome::TimeOut},
      {"the other master's answer comes first", {0}, 40, 10, 100, Outcome::OwnAnswer},
      {"second master every 30 ms, delay 1100, time-out 1000", Every(30, 0, 480), 1100, 505, 1000,
       Outcome::TimeOut},
      {"second master every 30 ms all along, delay 1100, time-out 1000", Every(30, 0, 3000), 1100, 505, 1000,
       Outcome::TimeOut},
      {"second master, delay 1500, time-out 3000", {0}, 1500, 100, 3000, Outcome::OwnAnswer},
      {"second master every 30 ms, delay 1500, time-out 3000", Every(30, 0, 3000), 1500, 115, 3000,
       Outcome::OwnAnswer},
      {"second master with a longer time-out than ours", {0}, 900, 850, 100, Outcome::TimeOut},
  };
  for (const TimingRow& row : rows) {
    EXPECT_STREQ(Name(RunExchange(row)), Name(row.expected)) << row.name;
  }
}

TEST(SdoAnswerMatchingTest, AnAbortAnswersOnlyARequestItCanAnswer) {
  struct Row {
    const char* name;
    CanMsg first;  // the requests in the server's line, in order
    CanMsg second;
    bool oursFirst;
    uint32_t abort;    // the server's first answer
    bool abortIsOurs;  // whether our request takes it
  };
  const Row rows[] = {
      {"read-only: our upload before their download", Upload(kNode, 0x1008, 0), Download(kNode, 0x1008, 0),
       true, 0x06010002, false},
      {"read-only: their download before our upload", Download(kNode, 0x1008, 0), Upload(kNode, 0x1008, 0),
       false, 0x06010002, false},
      {"read-only: our download before their upload", Download(kNode, 0x1008, 0), Upload(kNode, 0x1008, 0),
       true, 0x06010002, true},
      {"write-only: our download before their upload", Download(kNode, 0x1008, 0), Upload(kNode, 0x1008, 0),
       true, 0x06010001, false},
      {"write-only: our upload before their download", Upload(kNode, 0x1008, 0), Download(kNode, 0x1008, 0),
       true, 0x06010001, true},
      {"another abort answers the oldest of either kind", Upload(kNode, 0x1008, 0),
       Download(kNode, 0x1008, 0), true, 0x08000000, true},
  };
  for (const Row& r : rows) {
    tSdoTracker tracker;
    tSdoTracker::Waiter ours;
    tracker.request(r.first, r.oursFirst ? &ours : nullptr, At(0));
    tracker.request(r.second, r.oursFirst ? nullptr : &ours, At(1));
    const CanMsg& mine = r.oursFirst ? r.first : r.second;
    tracker.received(Abort(kNode, 0x1008, 0, r.abort), At(2));
    EXPECT_EQ(ours.answered, r.abortIsOurs) << r.name;
    if (r.abortIsOurs) continue;
    // Then the answer to our own request.
    const bool upload = (mine.Data[0] >> 5) == 2;
    tracker.received(upload ? UploadAnswer(kNode, 0x1008, 0, 0x54) : DownloadAnswer(kNode, 0x1008, 0), At(3));
    ASSERT_TRUE(ours.answered) << r.name;
    EXPECT_NE(ours.answer.Data[0], 0x80) << r.name << ": the abort was taken";
  }
}

TEST(SdoAnswerMatchingTest, OnlyWhatEndsANodesAnswersForgetsTheRequestsWeGaveUp) {
  struct Row {
    const char* name;
    CanMsg between;  // after our request was given up, before the next one
    bool forgotten;
  };
  const Row rows[] = {
      {"NMT start", Nmt(0x01, kNode), false},
      {"NMT start of all nodes", Nmt(0x01, 0), false},
      {"NMT pre-operational", Nmt(0x80, kNode), false},
      {"NMT stop", Nmt(0x02, kNode), true},
      {"NMT reset node", Nmt(0x81, kNode), true},
      {"NMT reset communication", Nmt(0x82, kNode), true},
      {"NMT reset of all nodes", Nmt(0x81, 0), true},
      {"NMT reset of another node", Nmt(0x81, kNode + 1), false},
      {"boot-up", BootUp(kNode), true},
      {"another node's boot-up", BootUp(kNode + 1), false},
  };
  for (const Row& r : rows) {
    tSdoTracker tracker;
    tracker.setTimeout(milliseconds(100));
    tSdoTracker::Waiter first;
    tracker.request(Upload(kNode, kIndex, kSub), &first, At(0));
    tracker.abandon(&first, milliseconds(100));
    // An NMT command is seen as it leaves (ours) or arrives (another master's), a boot-up as it arrives.
    if (r.between.Id == 0)
      tracker.request(r.between, nullptr, At(110));
    else
      tracker.received(r.between, At(110));
    EXPECT_EQ(!tracker.givenUpPending(Upload(kNode, kIndex, kSub), At(120)), r.forgotten) << r.name;
    if (r.forgotten) continue;
    // The late answer still comes: it is dropped, and the next request takes its own.
    EXPECT_EQ(tracker.received(UploadAnswer(kNode, kIndex, kSub, 1), At(150)), nullptr) << r.name;
    tSdoTracker::Waiter second;
    tracker.request(Upload(kNode, kIndex, kSub), &second, At(160));
    tracker.received(UploadAnswer(kNode, kIndex, kSub, 2), At(170));
    ASSERT_TRUE(second.answered) << r.name;
    EXPECT_EQ(second.answer.Data[4], 2) << r.name;
  }
}

TEST(SdoAnswerMatchingTest, ARequestToAStoppedNodeIsNotAwaitedOnceGivenUp) {
  tSdoTracker tracker;
  tracker.setTimeout(milliseconds(100));
  tracker.request(Nmt(0x02, 0), nullptr, At(0));
  tracker.request(Upload(kNode, kIndex, kSub), nullptr, At(5));  // another master's, never answered
  tSdoTracker::Waiter ours;
  tracker.request(Upload(kNode, kIndex, kSub), &ours, At(10));
  tracker.abandon(&ours, milliseconds(100));
  EXPECT_FALSE(tracker.givenUpPending(Upload(kNode, kIndex, kSub), At(110)));
  tracker.request(Nmt(0x01, kNode), nullptr, At(120));
  tSdoTracker::Waiter next;
  tracker.request(Upload(kNode, kIndex, kSub), &next, At(130));
  EXPECT_EQ(tracker.received(UploadAnswer(kNode, kIndex, kSub, 7), At(140)), &next) << "started again";

  // Started again, a given-up request is awaited as ever.
  tSdoTracker::Waiter late;
  tracker.request(Upload(kNode, kIndex, kSub), &late, At(200));
  tracker.abandon(&late, milliseconds(100));
  EXPECT_TRUE(tracker.givenUpPending(Upload(kNode, kIndex, kSub), At(300)));
}

TEST(SdoAnswerMatchingTest, AStrayAnswerHoldsTheNextRequestToItsNodeForOneTimeOut) {
  tSdoTracker tracker;
  tracker.setTimeout(milliseconds(200));
  const CanMsg next = Upload(kNode, kIndex, kSub);
  EXPECT_FALSE(tracker.mustWait(next, At(0))) << "a quiet bus holds nothing back";

  // An answer nothing on this channel asked for: an earlier run's request is still being answered.
  EXPECT_EQ(tracker.received(UploadAnswer(kNode, 0x1000, 0, 9), At(10)), nullptr);
  struct Row {
    const char* name;
    CanMsg request;
    int at;
    bool waits;
  };
  const Row rows[] = {
      {"the same node at once", next, 11, true},
      {"the same node, another object", Upload(kNode, 0x1018, 1), 11, true},
      {"the same node, a download", Download(kNode, kIndex, kSub), 11, true},
      {"the same node just before one time-out", next, 209, true},
      {"the same node one time-out later", next, 210, false},
      {"another node", Upload(kNode + 1, kIndex, kSub), 11, false},
  };
  for (const Row& r : rows) {
    tSdoTracker copy = tracker;
    EXPECT_EQ(copy.mustWait(r.request, At(r.at)), r.waits) << r.name;
  }

  // A further stray starts the wait again; a reset of the node ends it.
  tracker.received(Abort(kNode, 0x2000, 1, 0x06020000), At(150));
  EXPECT_TRUE(tracker.mustWait(next, At(300)));
  tracker.request(Nmt(0x81, kNode), nullptr, At(310));
  EXPECT_FALSE(tracker.mustWait(next, At(311)));

  // Answers to requests seen on the bus are no strays, whoever sent them.
  tracker.request(Upload(kNode, 0x1000, 0), nullptr, At(400));
  tracker.received(UploadAnswer(kNode, 0x1000, 0, 1), At(410));
  EXPECT_FALSE(tracker.mustWait(next, At(411)));
}

TEST(SdoAnswerMatchingTest, AGivenUpRequestIsAwaitedUntilItsAnswerOrItsKeepSpanEnds) {
  // What a run still owes the bus when it closes its channel.
  tSdoTracker tracker;
  tSdoTracker::Waiter waiter;
  EXPECT_FALSE(tracker.givenUpUntil(At(0)));
  tracker.request(Upload(kNode, kIndex, kSub), &waiter, At(0));
  EXPECT_FALSE(tracker.givenUpUntil(At(50))) << "a request still awaited is no given-up one";
  tracker.abandon(&waiter, milliseconds(100));
  ASSERT_TRUE(tracker.givenUpUntil(At(100)));
  EXPECT_EQ(*tracker.givenUpUntil(At(100)), At(0) + tSdoTracker::keepSpan(milliseconds(100)));
  tracker.received(UploadAnswer(kNode, kIndex, kSub, 1), At(300));
  EXPECT_FALSE(tracker.givenUpUntil(At(300))) << "answered late";

  tSdoTracker::Waiter silent;
  tracker.request(Upload(kNode, kIndex, kSub), &silent, At(400));
  tracker.abandon(&silent, milliseconds(100));
  EXPECT_TRUE(tracker.givenUpUntil(At(400) + tSdoTracker::keepSpan(milliseconds(100)) - milliseconds(1)));
  EXPECT_FALSE(tracker.givenUpUntil(At(400) + tSdoTracker::keepSpan(milliseconds(100)))) << "forgotten";
}

}  // namespace
