// The track manager on the real scene: which segment comes next, where
// segments are recycled, the waypoints handed to the booster and the
// background tint.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshPrebuild.h"
#include "engine/render/MeshRenderer.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

std::string Set(const char* name, int loopingCnt, int mids = 3) {
  std::string s = "startPrefab=Prefabs/Segments/" + std::string(name) + "/Start; endPrefab=Prefabs/Segments/" + name +
                  "/End; loopingCnt=" + std::to_string(loopingCnt) + "; loopingPrefabs=";
  for (int i = 1; i <= mids; ++i) s += (i > 1 ? ", " : "") + std::string("Prefabs/Segments/") + name + "/Mid" + std::to_string(i);
  return s;
}

// Drives until `count` segments have been laid after the race start, and
// returns the names of nextLoad in order (the race's first segment first).
std::vector<std::string> Laid(test::RaceWorld& w, size_t count) {
  std::vector<std::string> names{w.ground().nextLoad()->gameObject().name()};
  const LoadControl* last = w.ground().nextLoad();
  w.RunUntil(
      [&] {
        if (w.ground().nextLoad() != last) {
          last = w.ground().nextLoad();
          names.push_back(last->gameObject().name());
        }
        return names.size() > count;
      },
      40000, 1.0f / 30);
  return names;
}

bool IsMid(const std::string& n, const char* set) { return n.rfind(std::string(set) + "Mid", 0) == 0; }

class TrackOrder : public ::testing::Test {
 protected:
  TrackOrder() : w(Options()) {}
  static test::RaceOptions Options() {
    test::RaceOptions o;
    o.segmentLength = 200;
    o.lobbyLength = 200;
    o.loadMaps = {Set("City", 3), Set("Canyon", 0), Set("Neon", 1)};
    return o;
  }
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
  }
  test::RaceWorld w;
};

TEST_F(TrackOrder, SetsLayStartMiddlesEndThenTheNextSetAndTheLastDrawsForEver) {
  const std::vector<std::string> laid = Laid(w, 16);
  ASSERT_GE(laid.size(), 17u);
  EXPECT_EQ(laid[0], "CityStart");
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(IsMid(laid[static_cast<size_t>(i)], "City")) << laid[static_cast<size_t>(i)];
  EXPECT_EQ(laid[4], "CityEnd");
  EXPECT_EQ(laid[5], "CanyonStart");
  EXPECT_EQ(laid[6], "CanyonEnd");  // loopingCnt 0: the end follows the start
  EXPECT_EQ(laid[7], "NeonStart");
  for (size_t i = 8; i < laid.size(); ++i) {
    EXPECT_TRUE(IsMid(laid[i], "Neon")) << i << ": " << laid[i];
    EXPECT_NE(laid[i], laid[i - 1]);  // a live segment is never drawn again
  }
  EXPECT_EQ(w.ground().mapCnt, 2);
  EXPECT_EQ(w.ground().groundState(), GroundState::INGAME);
}

TEST_F(TrackOrder, AReplayLaysOneMiddleMoreInTheFirstSet) {
  Laid(w, 2);
  w.car().StartRacing(false);
  w.ground().ReStartRacing(GroundState::INGAME);
  EXPECT_EQ(w.ground().currentLoad()->gameObject().name(), "CityStart");
  EXPECT_EQ(w.ground().nextLoad()->gameObject().name(), "CityMid1");
  EXPECT_EQ(w.ground().mapCnt, 0);
  const std::vector<std::string> laid = Laid(w, 5);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(IsMid(laid[static_cast<size_t>(i)], "City")) << laid[static_cast<size_t>(i)];
  EXPECT_EQ(laid[4], "CityEnd");
}

TEST_F(TrackOrder, AContinueInTheThirdSetStartsFromTheFirstStartAndGoesOnInTheThird) {
  w.RunUntil([&] { return w.ground().mapCnt == 2 && w.ground().loadMaps[2].loadCnt > 1; }, 40000, 1.0f / 30);
  const int neonCount = w.ground().loadMaps[2].loadCnt;
  w.car().StartRacing(true);
  w.ground().TimeAddedStartRacing();
  EXPECT_EQ(w.ground().currentLoad()->gameObject().name(), "CityStart");
  EXPECT_EQ(w.ground().nextLoad()->gameObject().name(), "NeonMid1");
  EXPECT_EQ(w.ground().mapCnt, 2);
  EXPECT_EQ(w.ground().loadMaps[2].loadCnt, neonCount);
  const std::vector<std::string> laid = Laid(w, 3);
  for (size_t i = 1; i < laid.size(); ++i) EXPECT_TRUE(IsMid(laid[i], "Neon")) << laid[i];
}

TEST(TrackSets, ASetWithFewerThanTwoMiddleSegmentsIsLeftOutWithAMessage) {
  test::RaceOptions o;
  o.loadMaps = {Set("City", 1), Set("Canyon", 1, 1), Set("Neon", 1)};
  const int warnings = Log::WarningCount();
  test::RaceWorld w(o);
  w.Frames(1);
  EXPECT_GT(Log::WarningCount(), warnings);
  ASSERT_EQ(w.ground().loadMaps.size(), 2u);
  EXPECT_EQ(w.ground().loadMaps[1].startPrefab, "Prefabs/Segments/Neon/Start");
  // No segment of the rejected set was made.
  for (GameObject* s : w.ground().loadParentObj->children()) EXPECT_EQ(s->name().rfind("Canyon", 0), std::string::npos);
}

TEST(TrackSets, MalformedSetTextsAreLeftOut) {
  test::RaceOptions o;
  o.loadMaps = {"startPrefab=Prefabs/Segments/City/Start", "loopingCnt=two", Set("Neon", 1)};
  test::RaceWorld w(o);
  w.Frames(1);
  ASSERT_EQ(w.ground().loadMaps.size(), 1u);
  EXPECT_EQ(w.ground().loadMaps[0].loopingLoadControls.size(), 3u);
}

class TrackRecycle : public ::testing::Test {
 protected:
  TrackRecycle() : w(Options()) {}
  static test::RaceOptions Options() {
    test::RaceOptions o;
    o.segmentLength = 100;
    o.lobbyLength = 1000;
    return o;
  }
  void SetUp() override {
    w.Frames(2);
    w.car().OnGamePause(true);  // the road stands still; the test moves segments itself
  }
  // Puts `seg` at z and runs one frame; true when it was not recycled.
  bool KeptAt(LoadControl* seg, float z) {
    seg->SetNewPosition({0, 0, z});
    w.Frames(1);
    return seg->live() && seg->transform().position().z == z;
  }
  test::RaceWorld w;
};

TEST_F(TrackRecycle, LobbySegmentsLive300UnitsLongerThanRaceSegments) {
  LoadControl* lobby = w.ground().lobbyLoadControls[0];
  LoadControl* other = w.ground().lobbyLoadControls[1];
  const float limit = -(lobby->lenth() * 0.5f + 50) - 300;  // 1000 long: -850
  ASSERT_FLOAT_EQ(lobby->lenth(), 1000);
  EXPECT_TRUE(KeptAt(lobby, limit + 0.01f));
  EXPECT_FALSE(KeptAt(lobby, limit - 0.01f));
  // Recycled, it leap-frogs to the far end of the other one.
  EXPECT_TRUE(lobby->live());
  EXPECT_FLOAT_EQ(lobby->transform().position().z, other->transform().position().z + 1000);

  w.ground().StartLobbyRacing();
  w.ground().StartRacing(GroundState::CHANGE);
  for (LoadControl* l : w.ground().lobbyLoadControls) l->gameObject().SetActive(false);  // the lobby road has gone
  LoadControl* race = w.ground().loadMaps[0].loopingLoadControls[0];
  race->SetBasePosition({0, 0, 0});
  ASSERT_FLOAT_EQ(race->lenth(), 100);
  EXPECT_TRUE(KeptAt(race, -100.0f + 0.01f));
  LoadControl* before = w.ground().nextLoad();
  EXPECT_FALSE(KeptAt(race, -100.0f - 0.01f));
  EXPECT_NE(w.ground().nextLoad(), before);  // and a segment was laid in its place
  EXPECT_EQ(w.ground().groundState(), GroundState::INGAME);
}

TEST_F(TrackRecycle, SegmentsThatAreNotLiveNeitherMoveNorRecycle) {
  LoadControl* off = w.ground().loadMaps[1].endLoadControl;
  ASSERT_FALSE(off->live());
  off->SetNewPosition({0, 0, -5000});
  const Vec3 at = off->transform().position();
  w.car().OnGamePause(false);
  w.Frames(10);
  EXPECT_EQ(off->transform().position(), at);
  EXPECT_FALSE(off->live());
  EXPECT_FALSE(off->gameObject().activeSelf());
}

// Play after any time in the lobby: the lobby segment under the car stays and
// the race's first segment begins right after it, so the car drives into its
// near end on the road's middle, however far the lobby loop had run, and
// within 3 s of play (the lobby road jumps back under the fog's breath).
TEST(TrackStart, PlayAfterAnyIdleTimeEntersTheFirstSegmentAtItsNearEndWithin3Seconds) {
  for (const float idleSeconds : {1.0f, 7.0f, 12.0f, 16.0f, 25.0f}) {
    SCOPED_TRACE(idleSeconds);
    test::RaceOptions o;
    o.lobbyLength = 1200;  // the lobby's own: its loop has every phase within 25 s
    test::RaceWorld w(o);
    w.Frames(static_cast<int>(idleSeconds * 30), 1.0f / 30);
    w.StartRace();
    const LoadControl* start = w.ground().loadMaps[0].startLoadControl;
    ASSERT_TRUE(start->live());
    EXPECT_EQ(w.ground().nextLoad(), start);
    const LoadControl* under = w.ground().currentLoad();
    ASSERT_TRUE(under->live());
    EXPECT_LE(under->position().z - under->lenth(), 0.0f);  // the car stands on it
    EXPECT_GT(under->position().z, 0.0f);
    const float nearEnd = start->position().z - start->lenth();
    EXPECT_FLOAT_EQ(nearEnd, under->position().z);  // no gap, no overlap
    float enteredAt = -1;
    int frames = 0;
    ASSERT_TRUE(w.RunUntil(
        [&] {
          const float n = start->position().z - start->lenth();
          if (n <= 0 && enteredAt < 0) enteredAt = -n;
          if (enteredAt < 0) ++frames;
          return enteredAt >= 0 || w.car().gameState != MyGameState::None;
        },
        2000, 1.0f / 30));
    EXPECT_EQ(w.car().gameState, MyGameState::None);
    EXPECT_LT(enteredAt, 5.0f);  // one frame's travel past the near end
    EXPECT_LE(frames, 3 * 30);  // frames of 1/30 s from play to the race road
    EXPECT_TRUE(w.car().IsOnLoad());
    EXPECT_NEAR(start->position().x, 0.0f, 0.01f);  // the road's middle under the car
    // The race road takes over once the last lobby segment has gone.
    EXPECT_EQ(w.ground().groundState(), GroundState::CHANGE);
    ASSERT_TRUE(w.RunUntil([&] { return w.ground().groundState() == GroundState::INGAME; }, 2000, 1.0f / 30));
    for (const LoadControl* l : w.ground().lobbyLoadControls) EXPECT_FALSE(l->live());
    EXPECT_EQ(w.ground().currentLoad(), start);
    EXPECT_EQ(w.car().gameState, MyGameState::None);
  }
}

struct WayPointCase {
  const char* what;
  float carYaw;                   // degrees
  std::vector<Vec3> wayPoints;    // world x, z (y is the road's)
  int firstUsable;                // -1: none
};

TEST(TrackWayPoints, TheCurrentSegmentHandsOutFromTheNearestWayPointAheadWithin85Degrees) {
  const std::vector<WayPointCase> cases = {
      {"straight ahead", 180, {{0, 0, -5}, {0, 0, 5}, {0, 0, 20}, {0, 0, 40}}, 1},
      // (10, 0.5) is nearer but 87 degrees off the travel; (3, 1) is 72 degrees off.
      {"wide but near", 180, {{10, 0, 0.5f}, {3, 0, 1}, {0, 0, 20}, {0, 0, 40}}, 1},
      {"too wide", 180, {{10, 0, 0.5f}, {0, 0, -3}, {0, 0, 30}, {0, 0, 60}}, 2},
      // Five units away at 84 and at 86 degrees off the travel: the limit lies between.
      {"84 degrees", 180, {{4.973f, 0, 0.523f}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}}, 0},
      {"86 degrees", 180, {{4.988f, 0, 0.349f}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}}, 1},
      {"all behind", 180, {{0, 0, -40}, {0, 0, -30}, {0, 0, -20}, {0, 0, -10}}, -1},
      // Turned 40 degrees right, the car travels towards +x: (20, 20) is ahead, (-20, 20) is not.
      {"turned", 220, {{-20, 0, 20}, {20, 0, 20}, {30, 0, 30}, {40, 0, 40}}, 1},
  };
  test::RaceWorld w;
  w.Frames(2);
  w.StartRace();
  w.car().OnGamePause(true);
  LoadControl* seg = w.ground().nextLoad();
  ASSERT_GE(seg->wayPoints.size(), 4u);
  std::vector<Vec3> out;
  for (const WayPointCase& c : cases) {
    SCOPED_TRACE(c.what);
    w.car().SetYaw(c.carYaw);
    seg->wayPoints.resize(c.wayPoints.size());
    for (size_t i = 0; i < c.wayPoints.size(); ++i)
      seg->wayPoints[i]->SetPosition({c.wayPoints[i].x, test::kRoadTop + 0.5f, c.wayPoints[i].z});
    out.clear();
    seg->GetUsableWayPoints(true, out);
    const size_t expected = c.firstUsable < 0 ? 0 : c.wayPoints.size() - static_cast<size_t>(c.firstUsable);
    ASSERT_EQ(out.size(), expected);
    if (!out.empty()) {
      EXPECT_EQ(out.front(), seg->wayPoints[static_cast<size_t>(c.firstUsable)]->position());
    }
    out.clear();
    seg->GetUsableWayPoints(false, out);  // the next segment gives them all
    EXPECT_EQ(out.size(), c.wayPoints.size());
  }
  seg->wayPoints.clear();  // as a segment without a "WayPoints" child
  out.clear();
  seg->GetUsableWayPoints(true, out);
  seg->GetUsableWayPoints(false, out);
  EXPECT_TRUE(out.empty());
}

MeshRenderer* Backdrop(LoadControl* seg) {
  return seg->gameObject().Find("Backdrop")->GetComponent<MeshRenderer>();
}

TEST(TrackTint, TheBackgroundFadesInAboutASecondAndLeavesOtherMaterialsAlone) {
  test::RaceWorld w;
  w.Frames(2);
  w.StartRace();
  GroundManager& g = w.ground();
  MeshRenderer* bg = Backdrop(g.nextLoad());
  g.SetBGMaterialStepColor(Color::Black());  // measures now, paints from the next frame
  for (int i = 0; i < 50; ++i) w.ScaledFrame(0.01f);
  EXPECT_NEAR(bg->materialInstance().color.r, 0.5f, 0.011f);
  EXPECT_EQ(bg->materialInstance().name, "bg_A (Instance)");
  for (int i = 0; i < 51; ++i) w.ScaledFrame(0.01f);
  EXPECT_EQ(bg->materialInstance().color, Color::Black());
  EXPECT_EQ(g.bgMaterialColor, Color::Black());
  EXPECT_FALSE(g.nextLoad()->gameObject().Find("Road")->GetComponent<MeshRenderer>()->hasMaterialInstance());
}

TEST(TrackTint, AFadeWhoseRedDoesNotChangeEndsOnItsFirstPaintedFrame) {
  test::RaceWorld w;
  w.Frames(2);
  GroundManager& g = w.ground();
  const Color red{1, 0, 0, 1};
  g.SetBGMaterialStepColor(red);
  w.Frames(2);
  EXPECT_EQ(g.bgMaterialColor, red);
  EXPECT_EQ(Backdrop(g.currentLoad())->materialInstance().color, red);
  EXPECT_EQ(Backdrop(g.nextLoad())->materialInstance().color, red);
}

// The race segments' meshes: none at start-up, built over the lobby's frames,
// and every one of them by the time a race starts, however early.
std::vector<const MeshFilter*> RaceBackdrops(GroundManager& g) {
  std::vector<const MeshFilter*> out;
  for (const LoadST& set : g.loadMaps) {
    std::vector<const LoadControl*> segs{set.startLoadControl, set.endLoadControl};
    segs.insert(segs.end(), set.loopingLoadControls.begin(), set.loopingLoadControls.end());
    for (const LoadControl* l : segs) out.push_back(l->gameObject().Find("Backdrop")->GetComponent<MeshFilter>());
  }
  return out;
}

size_t BuiltCount(const std::vector<const MeshFilter*>& fs) {
  return static_cast<size_t>(std::count_if(fs.begin(), fs.end(), [](const MeshFilter* f) { return f->built(); }));
}

TEST(TrackMeshes, RaceSegmentsAreBuiltOverTheLobbyFramesNotAtStart) {
  test::RaceWorld w;
  const auto backdrops = RaceBackdrops(w.ground());
  ASSERT_EQ(backdrops.size(), 21u);
  EXPECT_EQ(BuiltCount(backdrops), 0u) << "the lobby shows none of them";
  w.Frames(1);
  EXPECT_EQ(BuiltCount(backdrops), 0u) << "the lobby's first frame is left alone";
  auto* prebuild = w.ground().gameObject().GetComponent<MeshPrebuild>();
  ASSERT_NE(prebuild, nullptr);
  EXPECT_TRUE(w.RunUntil([&] { return prebuild->done(); }, 600));
  EXPECT_EQ(BuiltCount(backdrops), backdrops.size());
}

TEST(TrackMeshes, ARaceStartedAtOnceFindsEveryRaceSegmentBuilt) {
  test::RaceWorld w;
  const auto backdrops = RaceBackdrops(w.ground());
  w.StartRace();
  EXPECT_EQ(BuiltCount(backdrops), backdrops.size()) << "no mesh is left to be made during the race";
}

}  // namespace
}  // namespace dl
