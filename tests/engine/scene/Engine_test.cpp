#include "support/EngineFixture.h"

#include <algorithm>
#include <memory>

#include "engine/core/Random.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Tween.h"

namespace dl {

// Logs every hook with its object's name; schedules a routine and a tween in Start.
class Recorder : public Behaviour {
 public:
  DL_COMPONENT(Recorder)
  GameObject* other = nullptr;
  Recorder* peer = nullptr;
  float value = 0;
  // Instantiate's test depends on these three fields: two references and a plain value. withWork
  // is not listed here.
  static void DescribeFields(FieldTable<Recorder>& t) {
    t.Add("other", &Recorder::other);
    t.Add("peer", &Recorder::peer);
    t.Add("value", &Recorder::value);
  }
  void Log(const char* what) { test::Calls().push_back(gameObject().name() + "." + what); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override {
    Log("Start");
    // Off by default, so the other tests see only hook entries in their exact log comparisons.
    if (withWork) {
      StartRoutine(Tick());
      Tweens::Float(gameObject(), 0, 1, 10, Ease::Linear, [this](float) { Log("tween"); });
    }
  }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  Routine Tick() {
    // Never finishes by itself. The wait comes before the log, so the first run up to co_await
    // records nothing and each later resume adds one entry.
    for (;;) {
      co_await NextFrame();
      Log("routine");
    }
  }
  bool withWork = false;
};
DL_REGISTER_COMPONENT(Recorder);

class Killer : public Behaviour {
 public:
  DL_COMPONENT(Killer)
  GameObject* victim = nullptr;
  void Update() override {
    World::Get().Destroy(victim);
    // Reads the victim after Destroy, which relies on destruction being deferred: the object must
    // still exist here and only be flagged. victim must be set before the first Update.
    test::Calls().push_back(victim->pendingDestroy() ? "marked" : "gone");
  }
};
DL_REGISTER_COMPONENT(Killer);

// Unloads its own scene from Update: refused, the walk goes on.
class SceneDropper : public Behaviour {
 public:
  DL_COMPONENT(SceneDropper)
  void Update() override {
    test::Calls().push_back(World::Get().UnloadScene(*gameObject().scene()) ? "unloaded" : "refused");
  }
};
DL_REGISTER_COMPONENT(SceneDropper);

// Activates a whole chain of objects from inside Awake, nesting the
// activation walks deeper than the engine has ever gone before.
class ChainWaker : public Behaviour {
 public:
  DL_COMPONENT(ChainWaker)
  GameObject* next = nullptr;
  // Logs before waking the next object, so names appear in chain order. A null next ends the
  // chain, which is also the case for the leaf objects.
  void Awake() override {
    test::Calls().push_back(gameObject().name());
    if (next) next->SetActive(true);
  }
};
DL_REGISTER_COMPONENT(ChainWaker);

namespace {

using test::Calls;
using Objects = test::WorldTest;
using Frame = test::WorldTest;

// The car seeds the road's draws with its object's hash code: it must not
// change when the scene makes other objects before it, only with the
// object's place in the scene and the run's salt.
TEST(ObjectHash, ComesFromThePlaceInTheSceneNotFromWhatWasMadeBefore) {
  // Builds a fresh World per call and returns only the number, so nothing outlives that world.
  // madeBefore shifts the creation order without changing the object's parent or name.
  auto hashOf = [](int madeBefore, const char* parent, const char* name) {
    World world;
    for (int i = 0; i < madeBefore; ++i) world.CreateObject("Other");
    GameObject* p = world.CreateObject(parent);
    GameObject* g = world.CreateObject(name);
    g->SetParent(p);
    return g->GetHashCode();
  };
  // Fixes the salt so the first four hashes differ only through their arguments.
  Random::SetRunSalt(0);
  const int32_t car = hashOf(0, "Root", "MyCar");
  EXPECT_EQ(hashOf(5, "Root", "MyCar"), car);
  EXPECT_NE(hashOf(0, "Root", "Other"), car);
  EXPECT_NE(hashOf(0, "Elsewhere", "MyCar"), car);
  Random::SetRunSalt(9);
  EXPECT_NE(hashOf(0, "Root", "MyCar"), car);
  Random::SetRunSalt(0);
}

TEST_F(Objects, ActivationNestedInAwakeReachesEveryObject) {
  // Each object has inactive siblings after it so the outer walks still have work left.
  GameObject* first = nullptr;
  ChainWaker* prev = nullptr;
  for (int i = 0; i < 40; ++i) {
    GameObject* g = world.CreateObject("n" + std::to_string(i));
    // Switched off before any component is added, so no Awake runs while the chain is still being
    // linked.
    g->SetActive(false);
    for (int k = 0; k < 3; ++k) world.CreateChild(*g, "leaf")->AddComponent<ChainWaker>();
    auto* w = g->AddComponent<ChainWaker>();
    if (prev) prev->next = g;
    else first = g;
    prev = w;
  }
  first->SetActive(true);
  // Each of the 40 links logs itself and its three leaves: 40 + 120 = 160 entries. A smaller count
  // means an outer walk lost its remaining siblings.
  EXPECT_EQ(Calls().size(), 40u * 4u);
  EXPECT_TRUE(world.FindActive("n39") != nullptr);
}

TEST_F(Frame, FrameRunsUpdateRoutinesTweensLateUpdateInOrder) {
  GameObject* a = world.CreateObject("A");
  a->AddComponent<Recorder>()->withWork = true;
  world.Tick(0.1f);  // Start; the routine and tween begin next frame
  // Drops the Awake, OnEnable and first-frame entries, leaving just one steady frame to compare.
  Calls().clear();
  world.Tick(0.1f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Update", "A.routine", "A.tween", "A.LateUpdate"}));
}

TEST_F(Objects, LifecycleOrderParentsFirstOnEnableChildrenFirstOnDisable) {
  GameObject* p = world.CreateObject("P");
  GameObject* c = world.CreateChild(*p, "C");
  p->SetActive(false);
  p->AddComponent<Recorder>();
  c->AddComponent<Recorder>();
  EXPECT_TRUE(Calls().empty()) << "nothing wakes on an inactive object";
  p->SetActive(true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}));
  Calls().clear();
  world.Tick(0.1f);
  // Both Starts come before either Update, and each phase finishes for all objects before the next
  // begins.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Start", "C.Start", "P.Update", "C.Update", "P.LateUpdate",
                                               "C.LateUpdate"}));
  Calls().clear();
  p->SetActive(false);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"C.OnDisable", "P.OnDisable"}));
  Calls().clear();
  world.Tick(0.1f);
  EXPECT_TRUE(Calls().empty()) << "inactive behaviours are not updated";
  p->SetActive(true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P.OnEnable", "C.OnEnable"})) << "Awake runs once";
}

TEST_F(Objects, DestroyIsDeferredToTheEndOfTheFrame) {
  GameObject* a = world.CreateObject("A");
  auto* r = a->AddComponent<Recorder>();
  GameObject* k = world.CreateObject("K");
  k->AddComponent<Killer>()->victim = a;
  (void)r;
  world.Tick(0.1f);
  // A was created before K, so it updates before being marked. It still gets LateUpdate in that
  // frame, then OnDisable and OnDestroy before Tick returns.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "marked",
                                               "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
  EXPECT_EQ(world.FindActive("A"), nullptr);
}

TEST_F(Objects, InstantiateMakesADeepCopyWithReferencesRemapped) {
  GameObject* tpl = world.CreateChild(*world.CreateObject("Holder"), "Tpl");
  // The inactive holder keeps the template asleep while Tpl's own active flag stays on, so the
  // copy can wake at once.
  tpl->parent()->SetActive(false);
  GameObject* wheel = world.CreateChild(*tpl, "Wheel");
  auto* r = tpl->AddComponent<Recorder>();
  auto* wr = wheel->AddComponent<Recorder>();
  GameObject* outside = world.CreateObject("Outside");
  // Covers the reference cases: an object and a component inside the copied tree, and below, an
  // object outside it.
  r->other = wheel;
  r->peer = wr;
  r->value = 4.5f;
  wr->other = outside;
  tpl->transform.SetLocalPosition({1, 2, 3});
  Calls().clear();

  GameObject* copy = world.Instantiate(*tpl);
  // ASSERT stops the test here on failure, since the following lines dereference the copy.
  ASSERT_NE(copy, nullptr);
  auto* cr = copy->GetComponent<Recorder>();
  GameObject* cw = copy->Find("Wheel");
  ASSERT_NE(cw, nullptr);
  EXPECT_NE(cw, wheel);
  EXPECT_EQ(cr->other, cw) << "a reference inside the copy points into the copy";
  EXPECT_EQ(cr->peer, cw->GetComponent<Recorder>());
  EXPECT_EQ(cw->GetComponent<Recorder>()->other, outside) << "a reference outside stays";
  EXPECT_FLOAT_EQ(cr->value, 4.5f);
  EXPECT_EQ(copy->transform.localPosition(), Vec3(1, 2, 3));
  // Awake runs once the whole copy exists, parents first.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Tpl.Awake", "Tpl.OnEnable", "Wheel.Awake", "Wheel.OnEnable"}));
}

TEST_F(Objects, FindsObjectsAndComponentsByNamePathAndType) {
  GameObject* root = world.CreateObject("Canvas");
  GameObject* lobby = world.CreateChild(*root, "Lobby");
  GameObject* btn = world.CreateChild(*lobby, "PlayBtn");
  btn->AddComponent<Recorder>();
  // With Lobby off, PlayBtn is inactive through its parent. Path lookups still reach it, while
  // FindActive and the default component search skip it.
  lobby->SetActive(false);
  EXPECT_EQ(world.FindByPath("Canvas/Lobby/PlayBtn"), btn);
  EXPECT_EQ(root->Find("Lobby/PlayBtn"), btn);
  EXPECT_EQ(world.FindActive("PlayBtn"), nullptr) << "inactive objects are not found by name";
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
  lobby->SetActive(true);
  EXPECT_EQ(world.FindActive("PlayBtn"), btn);
  // The upward search starts at the object itself, so the button finds its own Recorder.
  EXPECT_EQ(btn->GetComponentInParent<Recorder>(), btn->GetComponent<Recorder>());
}

TEST_F(Objects, DontDestroyOnLoadSurvivesASceneUnload) {
  Scene& s = world.CreateScene("D");
  world.SetActiveScene(s);
  GameObject* keep = world.CreateObject("Keep", &s);
  world.CreateObject("Drop", &s);
  // Must come before the unload, because Keep was created in the scene being removed.
  world.DontDestroyOnLoad(*keep);
  world.UnloadScene(s);
  EXPECT_NE(world.FindActive("Keep"), nullptr);
  EXPECT_EQ(world.FindActive("Drop"), nullptr);
}

// Layers are named at start-up by whoever owns them; a name or number taken
// otherwise is refused, and the same naming again is harmless.
TEST(Layers, ARegisteredNameMapsBothWaysAndAClashIsRefused) {
  EXPECT_TRUE(LayerMask::Register(30, "TestThirty"));
  EXPECT_TRUE(LayerMask::Register(30, "TestThirty"));
  EXPECT_EQ(LayerMask::NameToLayer("TestThirty"), 30);
  EXPECT_STREQ(LayerMask::LayerToName(30), "TestThirty");
  EXPECT_EQ(LayerMask::GetMask({"TestThirty", "Default"}), LayerMask::Of(30) | LayerMask::Of(Layers::Default));
  EXPECT_FALSE(LayerMask::Register(30, "Other")) << "the number is taken";
  EXPECT_FALSE(LayerMask::Register(31, "TestThirty")) << "the name is taken";
  EXPECT_FALSE(LayerMask::Register(32, "Beyond"));
  EXPECT_EQ(LayerMask::NameToLayer("Other"), -1);
  EXPECT_STREQ(LayerMask::LayerToName(31), "");
}

TEST_F(Objects, AScenesUnloadIsRefusedDuringTheFramesUpdates) {
  Scene& s = world.CreateScene("D");
  world.SetActiveScene(s);
  GameObject* g = world.CreateObject("Dropper", &s);
  g->AddComponent<SceneDropper>();
  Frames(2);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "refused"), 2);
  EXPECT_NE(world.FindScene("D"), nullptr);
  EXPECT_TRUE(world.UnloadScene(s)) << "between frames it unloads";
  EXPECT_EQ(world.FindScene("D"), nullptr);
}

// A system that, on a given frame's input pass, registers others (enough to
// move the list's storage) and takes itself out: a scene switch does this
// when the scene it activates brings a system of its own.
class SwitchingSystem : public EngineSystem {
 public:
  SwitchingSystem(World& w, std::vector<std::unique_ptr<SwitchingSystem>>& made, std::string name)
      : world_(w), made_(made), name_(std::move(name)) {}
  void BeginFrame() override { test::Calls().push_back(name_ + ".BeginFrame"); }
  void ProcessInput() override {
    test::Calls().push_back(name_ + ".ProcessInput");
    if (!spawn_) return;
    spawn_ = false;
    for (int i = 0; i < 64; ++i) {
      made_.push_back(std::make_unique<SwitchingSystem>(world_, made_, "new" + std::to_string(i)));
      world_.AddSystem(made_.back().get());
    }
    world_.RemoveSystem(this);
  }
  void Draw() override { test::Calls().push_back(name_ + ".Draw"); }
  bool spawn_ = false;

 private:
  World& world_;
  std::vector<std::unique_ptr<SwitchingSystem>>& made_;
  std::string name_;
};

TEST_F(Frame, SystemsAddedOrRemovedDuringAWalkTakeEffectFromTheNextWalk) {
  std::vector<std::unique_ptr<SwitchingSystem>> made;
  SwitchingSystem switcher(world, made, "switcher"), after(world, made, "after");
  world.AddSystem(&switcher);
  world.AddSystem(&after);
  Frames(1);
  const size_t before = world.systems().size();
  switcher.spawn_ = true;
  Calls().clear();
  Frames(1);
  auto count = [](const std::string& what) {
    return std::count(Calls().begin(), Calls().end(), what);
  };
  // The walk that changed the list finished over the systems it began with:
  // the one behind the switcher still had its input pass, nothing new ran in it.
  EXPECT_EQ(count("after.ProcessInput"), 1);
  EXPECT_EQ(count("new0.ProcessInput"), 0);
  // The next walk in the same frame sees the new list: the removed switcher is
  // gone, the new systems draw.
  EXPECT_EQ(count("switcher.Draw"), 0);
  EXPECT_EQ(count("new63.Draw"), 1);
  Calls().clear();
  Frames(1);
  EXPECT_EQ(count("new0.BeginFrame"), 1);
  EXPECT_EQ(count("switcher.BeginFrame"), 0);
  // No holes are left behind: 64 in, the switcher out.
  EXPECT_EQ(world.systems().size(), before + 63);
  EXPECT_EQ(std::count(world.systems().begin(), world.systems().end(), nullptr), 0);
  for (auto& s : made) world.RemoveSystem(s.get());
  world.RemoveSystem(&after);
}

TEST_F(Frame, FrameTimeIsScaledAndCapped) {
  Time::SetTimeScale(0.5f);
  world.Tick(0.1f);
  // A 0.1 step at scale 0.5 gives 0.05 scaled, while the unscaled value stays 0.1.
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  world.Tick(2.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::kMaxDeltaTime);
  Time::SetTimeScale(0);
  const double t = Time::time();
  world.Tick(0.1f);
  // Exact comparison is fine here, as a zero scaled step must leave the clock untouched.
  EXPECT_EQ(Time::time(), t) << "time scale 0 stops scaled time";
  Time::SetTimeScale(1);
}

}  // namespace
}  // namespace dl
