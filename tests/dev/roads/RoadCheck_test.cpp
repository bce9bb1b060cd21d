// The road check on small content of the test's own: straight segments that
// any line drives, one with a gap across the whole road and its shoulders
// (no line crosses it), one so narrow that the wheels come too close to the edge.
#include <gtest/gtest.h>

#include <sstream>

#include "dev/roads/RoadBench.h"
#include "dev/roads/RoadCheck.h"
#include "support/RaceFixture.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

constexpr float kLength = 200;  // world units, every segment

// A straight segment whose road and shoulders stop for `gap` units in its middle.
json Gapped(const std::string& name, float gap) {
  json seg = Segment(name, kLength, 5, 0);
  json kids = json::array();
  // The first mesh collider gives a segment its length: a whole-length one far off the road.
  json measure = seg["children"][0];
  measure["name"] = "Measure";
  measure["layer"] = "Default";
  measure["position"][0] = 500.0f;
  kids.push_back(measure);
  for (json& c : seg["children"]) {
    if (c["name"] != "Road" && c["name"] != "ShoulderL" && c["name"] != "ShoulderR") {
      kids.push_back(c);
      continue;
    }
    // Two boxes, near and far of the gap, each (length - gap) / 2 long.
    const float half = (kLength - gap) * 0.5f;
    for (int part = 0; part < 2; ++part) {
      json b = c;
      b["name"] = c["name"].get<std::string>() + (part == 0 ? "Near" : "Far");
      b["position"][2] = part == 0 ? -kLength + half * 0.5f : -half * 0.5f;
      b["components"][0]["size"][2] = half;
      kids.push_back(b);
    }
  }
  seg["children"] = kids;
  return seg;
}

// A straight segment whose road is only `width` wide (the shoulders hold the car).
json Narrow(const std::string& name, float width) {
  json seg = Segment(name, kLength, 5, 0);
  for (json& c : seg["children"]) {
    if (c["name"] == "Road") c["components"][0]["size"][0] = width;
    if (c["name"] == "ShoulderL") c["position"][0] = -(width + kShoulder) * 0.5f;
    if (c["name"] == "ShoulderR") c["position"][0] = (width + kShoulder) * 0.5f;
  }
  return seg;
}

class RoadContent {
 public:
  explicit RoadContent(const json& mid2) {
    const fs::path src = fs::path(DL_TEST_SOURCE_DIR) / "assets";
    dst_ = root_.path() / "assets";
    fs::create_directories(dst_ / "Scenes");
    fs::copy(src / "Data", dst_ / "Data", fs::copy_options::recursive);
    fs::copy(src / "settings.json", dst_ / "settings.json");
    fs::create_directories(dst_ / "Prefabs");
    fs::copy(src / "Prefabs" / "UI", dst_ / "Prefabs" / "UI", fs::copy_options::recursive);
    Write("Prefabs/Segments/Lobby", Segment("Lobby", kLength, 5, 0));
    Write("Prefabs/Segments/T/Start", Segment("TStart", kLength, 5, 0));
    Write("Prefabs/Segments/T/End", Segment("TEnd", kLength, 5, 0));
    Write("Prefabs/Segments/T/Mid1", Segment("TMid1", kLength, 5, 0));
    Write("Prefabs/Segments/T/Mid2", mid2);
    for (const char* car : {"Hatchback", "Muscle", "Coupe", "Buggy", "Truck"})
      Write(std::string("Prefabs/Cars/") + car, Car(car));
    Write("Prefabs/CatchVolume", CatchVolume());
    std::ifstream in(src / "Scenes" / "D.json");
    json scene = json::parse(in);
    for (json& o : scene["objects"])
      if (o["name"] == "GroundManager")
        o["components"][0]["loadMaps"] = {
            "startPrefab=Prefabs/Segments/T/Start; loopingCnt=1; endPrefab=Prefabs/Segments/T/End; "
            "loopingPrefabs=Prefabs/Segments/T/Mid1, Prefabs/Segments/T/Mid2"};
    std::ofstream(dst_ / "Scenes" / "D.json") << scene.dump(1);
    // A narrower search than the shipped one: these roads are plain.
    std::ifstream tin(dst_ / "Data" / "RoadCheck.json");
    json tuning = json::parse(tin);
    tuning["values"]["beamWidth"]["value"] = 3;
    tuning["values"]["tapFrames"]["value"] = {4};
    tuning["values"]["joint"]["value"] = 60;
    tuning["values"]["processes"]["value"] = 1;  // in this process: its world is the test's
    std::ofstream(dst_ / "Data" / "RoadCheck.json") << tuning.dump(1);

    oldAssets_ = Paths::AssetDir();
    Paths::SetAssetDir(dst_.string());
    Settings::Set("prefs_passphrase", "Driftline test pass phrase: fifty-three characters ok");
    Readouts::Clear();
    oldProvider_ = MeshCollider::meshProvider;
    MeshCollider::meshProvider = [](const GameObject& g) -> std::shared_ptr<const Mesh> {
      const auto* mf = g.GetComponent<MeshFilter>();
      return mf ? mf->mesh() : nullptr;
    };
  }
  ~RoadContent() {
    MeshCollider::meshProvider = oldProvider_;
    Paths::SetAssetDir(oldAssets_);
    Readouts::Clear();
  }
  const fs::path& assets() const { return dst_; }

 private:
  void Write(const std::string& path, const json& j) {
    const fs::path p = root_.path() / "assets" / (path + ".json");
    fs::create_directories(p.parent_path());
    std::ofstream(p) << j.dump(1);
  }
  TempDir root_;
  fs::path dst_;
  std::string oldAssets_;
  MeshCollider::MeshProvider oldProvider_ = nullptr;
};

std::vector<std::string> FaultPlaces(const RoadReport& r) {
  std::vector<std::string> out;
  for (const RoadFault& f : r.faults) out.push_back(f.where);
  return out;
}

TEST(RoadCheck, PlainRoadsPassAndEveryJointIsDriven) {
  RoadContent content(Segment("TMid2", kLength, 5, 0));
  std::ostringstream out;
  EXPECT_EQ(RunRoadCheck(out), 0) << out.str();
  // One set whose last (only) set never lays its end: the lobby, the start and
  // two middles alone; lobby -> start, start -> each middle, each middle -> the other.
  EXPECT_NE(out.str().find("1 sets, 4 segments and 5 pairs have a line"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << "one line: " << out.str();
}

TEST(RoadCheck, NamesTheSegmentNoLineCrosses) {
  RoadContent content(Gapped("TMid2", 40));
  const RoadReport r = CheckRoads();
  ASSERT_TRUE(r.error.empty()) << r.error;
  const std::vector<std::string> places = FaultPlaces(r);
  EXPECT_EQ(places, (std::vector<std::string>{"T/Mid2"})) << ::testing::PrintToString(places);
  ASSERT_FALSE(r.faults.empty());
  EXPECT_EQ(r.faults[0].set, "T");
  EXPECT_NE(r.faults[0].line.find("no line gets through"), std::string::npos) << r.faults[0].line;
  // The gap starts 80 units in: no line gets much past it.
  std::ostringstream out;
  EXPECT_EQ(RunRoadCheck(out), kRoadCheckFailed);
  EXPECT_NE(out.str().find("set T, segment T/Mid2: no line gets through"), std::string::npos) << out.str();
}

TEST(RoadCheck, NamesASegmentWhoseBestLineComesTooCloseToTheEdge) {
  // Wheels 0.8 either side of the middle on a road 1.2 either side: 0.4 to spare, 0.5 wanted.
  RoadContent content(Narrow("TMid2", 2.4f));
  const RoadReport r = CheckRoads();
  ASSERT_TRUE(r.error.empty()) << r.error;
  const auto alone = std::find_if(r.faults.begin(), r.faults.end(), [](const RoadFault& f) { return f.where == "T/Mid2"; });
  ASSERT_NE(alone, r.faults.end()) << ::testing::PrintToString(FaultPlaces(r));
  EXPECT_NE(alone->line.find("keeps 0.3"), std::string::npos) << alone->line;
  // Every fault is about the narrow segment, alone or entered from another.
  for (const RoadFault& f : r.faults) EXPECT_NE(f.where.find("T/Mid2"), std::string::npos) << f.line;
}

TEST(RoadCheck, BrokenTuningIsNamedNotDriven) {
  RoadContent content(Segment("TMid2", kLength, 5, 0));
  std::ofstream(content.assets() / "Data" / "RoadCheck.json") << R"({"values": {"car": {"value": "one"}}})";
  std::ostringstream out;
  EXPECT_EQ(RunRoadCheck(out), kRoadCheckFailed);
  EXPECT_NE(out.str().find("RoadCheck.json: \"car\" needs a numeric \"value\""), std::string::npos) << out.str();
}

// A drive put back where it was saved goes on exactly as it did the first
// time, whatever was driven in between: the search's forks are the game's own drive.
TEST(RoadCheck, ARestoredDriveGoesOnAsBefore) {
  RoadContent content(Segment("TMid2", kLength, 5, 0));
  RoadCheckTuning tuning;
  std::string error;
  ASSERT_TRUE(RoadCheckTuning::Load((content.assets() / "Data" / "RoadCheck.json").string(), tuning, error)) << error;
  RoadBench bench;
  ASSERT_TRUE(bench.Open(tuning, error)) << error;
  LoadControl* first = GroundManager::instance->loadMaps[0].startLoadControl;
  bench.LayAlone(first, false);
  const DriveState start = bench.Save();

  struct Seen {
    float progress, across, yaw, accel, rate, scale;
  };
  auto drive = [&](Hands a, int holdFrames, int offFrames) {
    float margin = 1e9f;
    bench.SetHands(a);
    bench.Drive(holdFrames, first, 1e9f, margin);
    bench.SetHands(Hands::Off);
    bench.Drive(offFrames, first, 1e9f, margin);
    const MyCarControl& car = *MyCarControl::instance;
    return Seen{RoadBench::Progress(first), RoadBench::Across(first), car.yaw(), car.accelator, car.rotationValue,
                Time::timeScale()};
  };
  const Seen once = drive(Hands::Left, 9, 4);  // released mid-turn: the straightening runs
  ASSERT_GT(once.progress, 10.0f);
  ASSERT_NE(once.across, 0.0f);
  bench.Restore(start);
  const Seen other = drive(Hands::Right, 20, 0);  // a different future, still turning
  EXPECT_NE(other.across, once.across);
  bench.Restore(start);
  const Seen again = drive(Hands::Left, 9, 4);
  EXPECT_EQ(again.progress, once.progress);
  EXPECT_EQ(again.across, once.across);
  EXPECT_EQ(again.yaw, once.yaw);
  EXPECT_EQ(again.accel, once.accel);
  EXPECT_EQ(again.rate, once.rate);
  EXPECT_EQ(again.scale, once.scale);
}

// The executable shares the work out among processes and reports as one.
TEST(RoadCheck, TheRunnerSharesTheDrivesOutAndReportsAsOne) {
  RoadContent content(Gapped("TMid2", 40));
  const RoadReport inProcess = CheckRoads();
  std::ifstream tin(content.assets() / "Data" / "RoadCheck.json");
  json tuning = json::parse(tin);
  tuning["values"]["processes"]["value"] = 2;
  std::ofstream(content.assets() / "Data" / "RoadCheck.json") << tuning.dump(1);
  ::setenv("DRIFTLINE_ASSETS", content.assets().c_str(), 1);
  const RunResult run = RunDriftline("--check-roads");
  ::unsetenv("DRIFTLINE_ASSETS");
  EXPECT_EQ(run.status, kRoadCheckFailed) << run.output;
  ASSERT_EQ(inProcess.faults.size(), 1u);
  EXPECT_NE(run.output.find(inProcess.faults[0].line + "\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 fault in 4 segments and "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace dl::test
