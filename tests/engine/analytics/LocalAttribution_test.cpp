// The local attribution SDK: batches by count, by time and at a session's
// end, and nothing lost across a kill.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/analytics/LocalAttribution.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// Checks when the attribution SDK moves events from its queue file to its upload file, both in a
// scratch directory with one JSON object per line. Lines reads such a file back; a missing file
// gives an empty list, and a malformed line throws and fails the test. The clock is frozen and
// moves only through Advance, and a restart is played by building another LocalAttribution over
// the same directory.
std::vector<nlohmann::json> Lines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class AttributionUpload : public ::testing::Test {
 protected:
  void SetUp() override { WallClock::Freeze(WallClock::TimePoint(1'710'417'600s)); }
  void TearDown() override { WallClock::Unfreeze(); }
  TempDir dir_;
};

TEST_F(AttributionUpload, BatchesGoUpByCountByTimeAndAtTheSessionsEnd) {
  LocalAttribution sdk(dir_.str());
  sdk.InitPlugin();
  sdk.SetUploadCountInterval(UploadCountLevel::Minimum);  // 10 events
  sdk.SetUploadTimeInterval(UploadTimeLevel::Minimum);    // 30 s
  for (int i = 0; i < 9; ++i) sdk.SendEvent("e" + std::to_string(i));
  EXPECT_TRUE(Lines(sdk.uploadPath()).empty());
  EXPECT_EQ(Lines(sdk.queuePath()).size(), 9u) << "each event is on disk as soon as it is sent";
  sdk.SendEvent("e9");
  EXPECT_EQ(Lines(sdk.uploadPath()).size(), 10u) << "the tenth event sends the batch";
  EXPECT_TRUE(Lines(sdk.queuePath()).empty());

  sdk.SendEvent("early");
  // Only 2 events are queued, far from 10, so the count cannot send them. The 31 s can, once
  // "late" arrives: 10 + 2 = 12.
  WallClock::Advance(31s);
  sdk.SendEvent("late");
  EXPECT_EQ(Lines(sdk.uploadPath()).size(), 12u) << "30 s since the last upload send the queue";

  sdk.StartSession();
  EXPECT_EQ(sdk.queued(), 1u);
  // Ending the session uploads at once, below both limits: 12 + start + end = 14.
  sdk.EndSession();
  const auto up = Lines(sdk.uploadPath());
  ASSERT_EQ(up.size(), 14u);
  EXPECT_EQ(up[12]["session"], "start");
  EXPECT_EQ(up[13]["session"], "end");
  for (size_t i = 1; i < up.size(); ++i) EXPECT_GT(up[i]["seq"], up[i - 1]["seq"]);
}

TEST_F(AttributionUpload, WhatAKilledRunQueuedGoesWithTheNextRunsFirstBatch) {
  {
    LocalAttribution first(dir_.str());
    first.InitPlugin();
    first.SendEvent("start android");
    first.StartSession();
  }  // killed: no upload
  // Opened for appending, so the two whole lines stay in front of the broken one.
  std::ofstream(dir_.path() / "attribution-queue.jsonl", std::ios::app) << "{\"seq\": 3, \"ti";  // cut short
  LocalAttribution second(dir_.str());
  second.InitPlugin();
  EXPECT_EQ(second.queued(), 2u) << "the cut line is dropped, the whole ones kept";
  second.EndSession();
  const auto up = Lines(second.uploadPath());
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(up[0]["event"], "start android");
  EXPECT_EQ(up[2]["session"], "end");
  EXPECT_GT(up[2]["seq"], up[1]["seq"]) << "numbering goes on after a restart";
  LocalAttribution third(dir_.str());  // nothing queued: the number comes from what was sent
  third.InitPlugin();
  third.EndSession();
  const auto later = Lines(third.uploadPath());
  ASSERT_EQ(later.size(), 4u);
  // With the queue empty, a count restarted from 1 would repeat numbers already uploaded.
  EXPECT_EQ(later[3]["seq"], up[2]["seq"].get<uint64_t>() + 1);
}

// A queue file grown huge (or planted) is read from its end only: the newest
// events go on, the start-up never reads the whole of it.
TEST_F(AttributionUpload, OnlyTheNewestEventsOfAHugeQueueAreRead) {
  {
    std::ofstream q(dir_.path() / "attribution-queue.jsonl");
    const std::string filler = "{\"seq\": 1, \"event\": \"" + std::string(1000, 'x') + "\"}\n";
    for (int i = 0; i < 3000; ++i) q << filler;  // 3 MB
    q << "{\"seq\": 77, \"event\": \"newest\"}\n";
  }
  LocalAttribution sdk(dir_.str());
  sdk.InitPlugin();
  EXPECT_GT(sdk.queued(), 100u);
  EXPECT_LT(sdk.queued(), 1100u) << "about a megabyte of lines, not three";
  sdk.EndSession();
  const auto up = Lines(sdk.uploadPath());
  ASSERT_GE(up.size(), 2u) << "every line sent is whole";
  EXPECT_EQ(up[up.size() - 2]["event"], "newest");
  EXPECT_EQ(up.back()["seq"], 78);
}

// The event number never wraps to 0: a number past what we write is ignored,
// and at the last one the numbers stay.
TEST_F(AttributionUpload, TheEventNumberNeverWraps) {
  const uint64_t last = (uint64_t{1} << 53) - 1;
  struct Case {
    uint64_t sent;
    uint64_t next;
  } cases[] = {{UINT64_MAX, 1}, {last - 1, last}, {last, last}};
  for (const Case& c : cases) {
    std::ofstream(dir_.path() / "attribution.jsonl", std::ios::trunc) << "{\"seq\": " << c.sent << "}\n";
    LocalAttribution sdk(dir_.str());
    sdk.InitPlugin();
    sdk.EndSession();
    EXPECT_EQ(Lines(sdk.uploadPath()).back()["seq"].get<uint64_t>(), c.next) << c.sent;
  }
}

}  // namespace
}  // namespace dl::test
