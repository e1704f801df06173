/*
 * Feeds hand-made frames to tSdoTracker and checks which request takes an answer and how long an
 * unanswered one is remembered. Requests enter through request, with a Waiter when they are ours
 * and nullptr when nobody here waits; received returns the waiter that got the answer, or nullptr.
 * After abandon a request keeps its place for a late answer. The time is passed in with the calls,
 * so the tests never sleep: a later moment is just t plus a span.
 */
#include <gtest/gtest.h>

#include "SdoTestFrames.h"
#include "can/tSdoTracker.h"

namespace {

using clock = tSdoTracker::clock;
using namespace sdoframes;

TEST(SdoTrackerTest, AnAnswerGoesToTheOldestFittingRequestOfItsServer) {
  const auto t = clock::now();
  struct Case {
    const char* name;
    std::vector<CanMsg> requestsBeforeOurs;  // another master's, without a waiter
    CanMsg ours;
    std::vector<CanMsg> answers;  // in arrival order
    int answerWeTake;             // index into answers, -1: none
  };
  const Case cases[] = {
      {"plain", {}, Upload(5, 0x6000, 1), {UploadAnswer(5, 0x6000, 1, 7)}, 0},
      {"another master asked first",
       {Upload(5, 0x6000, 1)},
       Upload(5, 0x6000, 1),
       {UploadAnswer(5, 0x6000, 1, 1), UploadAnswer(5, 0x6000, 1, 2)},
       1},
      {"another node's answer", {}, Upload(5, 0x6000, 1), {UploadAnswer(6, 0x6000, 1, 9)}, -1},
      {"another multiplexer", {}, Upload(5, 0x6000, 1), {UploadAnswer(5, 0x6000, 2, 9)}, -1},
      {"a download confirmation is no upload answer",
       {Download(5, 0x1800, 2)},
       Upload(5, 0x1800, 2),
       {DownloadAnswer(5, 0x1800, 2), UploadAnswer(5, 0x1800, 2, 3)},
       1},
      {"an upload answer is no download confirmation",
       {Upload(5, 0x1800, 2)},
       Download(5, 0x1800, 2),
       {UploadAnswer(5, 0x1800, 2, 7), DownloadAnswer(5, 0x1800, 2)},
       1},
      {"an abort answers either kind",
       {},
       Download(5, 0x1800, 2),
       {Frame(0x585, {0x80, 0x00, 0x18, 2, 0x11, 0, 9, 6})},
       0},
  };
  for (const Case& c : cases) {
    tSdoTracker tracker;
    tSdoTracker::Waiter ours;
    // All requests carry the same time, so the order of these calls alone decides which is the
    // oldest.
    for (const CanMsg& r : c.requestsBeforeOurs) tracker.request(r, nullptr, t);
    tracker.request(c.ours, &ours, t);
    // With another master first, answer 0 goes to its request and received returns nullptr; answer
    // 1 returns our waiter, so taken ends as 1.
    int taken = -1;
    for (size_t i = 0; i < c.answers.size(); ++i)
      if (tracker.received(c.answers[i], t) == &ours) taken = int(i);
    EXPECT_EQ(taken, c.answerWeTake) << c.name;
    if (taken >= 0) {
      // Byte 4 holds the value of an upload answer; in the abort case it is the low byte of the
      // code, 0x11.
      EXPECT_EQ(ours.answer.Data[4], c.answers[size_t(taken)].Data[4]) << c.name;
    }
  }
}

TEST(SdoTrackerTest, LateAnswerOfAGivenUpRequestIsDroppedAndHoldsBackTheSameRequest) {
  const auto t = clock::now();
  tSdoTracker tracker;
  tSdoTracker::Waiter first;
  tracker.request(Upload(1, 0x6000, 1), &first, t);
  tracker.abandon(&first, std::chrono::milliseconds(500));
  EXPECT_TRUE(tracker.givenUpPending(Upload(1, 0x6000, 1), t));
  EXPECT_FALSE(tracker.givenUpPending(Upload(1, 0x6000, 2), t)) << "another object is not held back";
  EXPECT_FALSE(tracker.givenUpPending(Upload(2, 0x6000, 1), t)) << "another node is not held back";

  EXPECT_EQ(tracker.received(UploadAnswer(1, 0x6000, 1, 1), t), nullptr) << "the late answer is dropped";
  // Its answer did arrive, but a waiter that gave up must stay untouched.
  EXPECT_FALSE(first.answered);
  // The late answer used up the old request, so the same object may be asked for again.
  EXPECT_FALSE(tracker.givenUpPending(Upload(1, 0x6000, 1), t));

  tSdoTracker::Waiter second;
  tracker.request(Upload(1, 0x6000, 1), &second, t);
  EXPECT_EQ(tracker.received(UploadAnswer(1, 0x6000, 1, 2), t), &second);
  EXPECT_EQ(second.answer.Data[4], 2);
  EXPECT_EQ(tracker.outstanding(), 0u);
}

TEST(SdoTrackerTest, UnansweredRequestsAreForgottenAfterTheirTimeOrABootUp) {
  const auto t = clock::now();
  tSdoTracker tracker;
  tSdoTracker::Waiter mine;
  tracker.request(Upload(3, 0x1000, 0), &mine, t);
  tracker.abandon(&mine, std::chrono::milliseconds(100));
  EXPECT_TRUE(tracker.givenUpPending(Upload(3, 0x1000, 0), t + std::chrono::milliseconds(101)))
      << "a late answer is still recognised after the time-out";
  // The span's end is exclusive: at exactly keepSpan the request is already forgotten.
  EXPECT_FALSE(tracker.givenUpPending(Upload(3, 0x1000, 0),
                                      t + tSdoTracker::keepSpan(std::chrono::milliseconds(100))));

  tracker.request(Upload(4, 0x1000, 0), nullptr, t);  // another master's
  // Only node 4's request counts here; node 3's given-up one is gone.
  EXPECT_EQ(tracker.outstanding(), 1u);
  tracker.received(Frame(0x704, {0x00}), t);  // node 4 boots
  EXPECT_EQ(tracker.outstanding(), 0u);

  tracker.request(Upload(4, 0x1000, 0), nullptr, t);
  // The frame fits the request (0x00, 0x10 is index 0x1000) but comes twice cKeepUnclaimed later;
  // nothing may be left in line after it.
  tracker.received(Frame(0x584, {0x43, 0, 0x10, 0, 1, 2, 3, 4}), t + tSdoTracker::cKeepUnclaimed * 2);
  EXPECT_EQ(tracker.outstanding(), 0u);

  // An NMT stop or reset of the node (or of all) ends what nobody waits for; a waiting request stays.
  tSdoTracker::Waiter waiting;
  tracker.request(Upload(4, 0x1000, 0), nullptr, t);
  tracker.request(Upload(5, 0x1000, 0), &waiting, t);
  // The stop names node 4, whose request has no waiter, so the count falls from 2 to 1.
  tracker.request(Frame(0x000, {0x02, 4}), nullptr, t);
  EXPECT_EQ(tracker.outstanding(), 1u);
  // Node 0 addresses all nodes, so this reset reaches node 5 too; its request has a waiter and the
  // count stays 1.
  tracker.request(Frame(0x000, {0x81, 0}), nullptr, t);
  EXPECT_EQ(tracker.outstanding(), 1u);
}

TEST(SdoTrackerTest, RemoteExtendedAndNonSdoFramesAreNoAnswers) {
  const auto t = clock::now();
  tSdoTracker tracker;
  tSdoTracker::Waiter ours;
  tracker.request(Upload(5, 0x6000, 1), &ours, t);
  // Each of the three frames differs from a fitting answer in one point only: the remote flag, the
  // extended flag, or identifier 0x185 instead of 0x585. The data bytes match, so a refusal cannot
  // come from the index or subindex.
  CanMsg remote = UploadAnswer(5, 0x6000, 1, 1);
  remote.MsgType = MSGTYPE_RTR;
  CanMsg extended = UploadAnswer(5, 0x6000, 1, 1);
  extended.MsgType = MSGTYPE_EXTENDED;
  CanMsg pdo = UploadAnswer(5, 0x6000, 1, 1);
  pdo.Id = 0x185;
  for (const CanMsg& m : {remote, extended, pdo}) EXPECT_EQ(tracker.received(m, t), nullptr);
  EXPECT_FALSE(ours.answered);
}

}  // namespace
