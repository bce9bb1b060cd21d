// Physics through a real World and its frames: ray casts against a hand-made
// road, trigger contacts, the kinematic switch, gravity and impulse torques.
//
// [SECTION] Ray casts
// [SECTION] Trigger contacts
// [SECTION] Bodies
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "game/GameLayers.h"

namespace dl {

// Records every trigger contact its object hears.
class PhysicsTestContactLog : public Behaviour {
 public:
  DL_COMPONENT(PhysicsTestContactLog)
  std::vector<Collider*> others;
  static void DescribeFields(FieldTable<PhysicsTestContactLog>&) {}
  void OnTriggerEnter(Collider& other) override { others.push_back(&other); }
};
DL_REGISTER_COMPONENT(PhysicsTestContactLog);

namespace {

using ContactLog = PhysicsTestContactLog;

constexpr float kStep = Physics::kFixedTimeStep;

class PhysicsTest : public ::testing::Test {
 protected:
  World world;
  Physics physics{world};

  void Frames(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }

  GameObject* Object(const char* name, int layer, Vec3 pos, GameObject* parent = nullptr) {
    GameObject* g = parent ? world.CreateChild(*parent, name) : world.CreateObject(name);
    g->SetLayer(layer);
    g->transform.SetLocalPosition(pos);
    return g;
  }

  BoxCollider* Box(GameObject* g, Vec3 size, bool trigger = false) {
    auto* b = g->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return b;
  }

  Rigidbody* Body(GameObject* g, bool kinematic, bool gravity = true) {
    auto* rb = g->AddComponent<Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    return rb;
  }
};

// A flat strip from x0 to x1 and z 0 to `length`, at height y: two triangles.
std::shared_ptr<Mesh> Strip(float x0, float x1, float y, float length) {
  auto m = std::make_shared<Mesh>();
  m->positions = {{x0, y, 0}, {x1, y, 0}, {x1, y, length}, {x0, y, length}};
  m->indices = {0, 2, 1, 0, 3, 2};
  m->RecomputeBounds();
  return m;
}

// =============================================================================
// [SECTION] Ray casts
// =============================================================================

// The right shoulder takes its mesh through the provider hook, as a mesh
// filter's mesh would reach it.
std::shared_ptr<const Mesh> ProvideShoulder(const GameObject& g) {
  static const std::shared_ptr<const Mesh> shoulder = Strip(5, 15, -0.5f, 100);
  return g.name() == "ShoulderR" ? shoulder : nullptr;
}

TEST_F(PhysicsTest, RaycastsAgainstARoadSelectByMaskAndIgnoreTriggers) {
  const auto previousProvider = MeshCollider::meshProvider;
  MeshCollider::meshProvider = ProvideShoulder;
  GameObject* segment = Object("Segment", Layers::Default, {0, 0, 0});
  GameObject* road = Object("Road", GameLayers::Load, {0, 0, 0}, segment);
  auto* roadCol = road->AddComponent<MeshCollider>();
  roadCol->SetMesh(Strip(-5, 5, 0, 100));
  GameObject* left = Object("ShoulderL", GameLayers::GroundLoad, {0, 0, 0}, segment);
  left->transform.SetLocalScale({-1, 1, 1});  // the right shoulder, mirrored
  auto* shoulderL = left->AddComponent<MeshCollider>();
  shoulderL->SetMesh(Strip(5, 15, -0.5f, 100));
  auto* shoulderR = Object("ShoulderR", GameLayers::GroundLoad, {0, 0, 0}, segment)->AddComponent<MeshCollider>();
  Box(Object("Coin", GameLayers::Coin, {0, 1, 50}, segment), {1, 1, 1}, true);  // right above the road
  GameObject* car = Object("Car", GameLayers::Car, {30, 0, 50});
  Body(car, true);
  auto* carBox = Box(car, {2, 1, 4});
  GameObject* ball = Object("Ball", Layers::Default, {40, 0, 50});
  ball->transform.SetLocalScale({2, 2, 2});
  auto* sphere = ball->AddComponent<SphereCollider>();
  sphere->radius = 1;

  const uint32_t ground = LayerMask::GetMask({"Load", "GroundLoad"});
  const uint32_t load = LayerMask::GetMask({"Load"});
  const uint32_t shoulder = LayerMask::GetMask({"GroundLoad"});
  struct Case {
    const char* what;
    Vec3 origin;
    float length;
    uint32_t mask;
    Collider* expect;  // nullptr: a miss
    float y;
  } cases[] = {
      {"road under the wheel, through a coin trigger", {0, 5, 50}, 11, ground, roadCol, 0},
      {"every layer: the trigger still does not count", {0, 5, 50}, 11, LayerMask::kAll, roadCol, 0},
      {"shoulder beside the road", {10, 5, 50}, 11, ground, shoulderR, -0.5f},
      {"mirrored shoulder on the other side", {-10, 5, 50}, 11, ground, shoulderL, -0.5f},
      {"shoulder with only the road in the mask", {10, 5, 50}, 11, load, nullptr, 0},
      {"road with only the shoulder in the mask", {0, 5, 50}, 11, shoulder, nullptr, 0},
      {"nothing beyond the shoulders", {20, 5, 50}, 11, ground, nullptr, 0},
      {"ground 7 below a ray 6 long", {0, 7, 50}, 6, ground, nullptr, 0},
      {"ground 7 below a ray 7.5 long", {0, 7, 50}, 7.5f, ground, roadCol, 0},
      {"a body's box on its layer", {30, 5, 50}, 11, LayerMask::GetMask({"Car"}), carBox, 0.5f},
      {"a sphere grown by its scale", {40, 5, 50}, 11, LayerMask::kAll, sphere, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    const bool hitSomething = Physics::Raycast(c.origin, {0, -1, 0}, c.length, c.mask, hit);
    ASSERT_EQ(hitSomething, c.expect != nullptr);
    if (!c.expect) continue;
    EXPECT_EQ(hit.collider, c.expect);
    EXPECT_EQ(hit.collider->gameObject().layer(), c.expect->gameObject().layer());
    EXPECT_NEAR(hit.point.y, c.y, 1e-3f);
    EXPECT_NEAR(hit.point.x, c.origin.x, 1e-3f);
    EXPECT_NEAR(hit.distance, c.origin.y - c.y, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  }

  // The road scrolls: whole segments move every frame and the colliders follow.
  for (int i = 0; i < 60; ++i) {
    segment->transform.Translate({0, 0, -1});
    Frames(1);
  }
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 50}, {0, -1, 0}, 11, ground, hit));
  ASSERT_TRUE(Physics::Raycast({0, 5, 30}, {0, -1, 0}, 11, ground, hit));
  EXPECT_EQ(hit.collider, roadCol);
  EXPECT_NEAR(roadCol->bounds().min.z, -60, 1e-3f);
  EXPECT_NEAR(roadCol->bounds().size().z, 100, 1e-3f);

  // Colliders follow their scale: the road twice as wide reaches x = 8.
  road->transform.SetLocalScale({2, 1, 1});
  ASSERT_TRUE(Physics::Raycast({8, 5, 30}, {0, -1, 0}, 11, ground, hit));
  EXPECT_EQ(hit.collider, roadCol);
  EXPECT_NEAR(hit.point.y, 0, 1e-3f);
  MeshCollider::meshProvider = previousProvider;
}

TEST_F(PhysicsTest, BadMeshesCollideWithNothingAndSayWhy) {
  GameObject* g = Object("Broken", GameLayers::Load, {0, 0, 0});
  auto mesh = Strip(-5, 5, 0, 10);
  mesh->indices[4] = 99;  // past the four vertices
  auto* col = g->AddComponent<MeshCollider>();
  col->SetMesh(mesh);
  const int warnings = Log::WarningCount();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
  Frames(3);  // no warning per step
  EXPECT_EQ(Log::WarningCount(), warnings + 1);

  col->SetMesh(Strip(-5, 5, 0, 10));
  EXPECT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, 11, LayerMask::kAll, hit));
}

// =============================================================================
// [SECTION] Trigger contacts
// =============================================================================

TEST_F(PhysicsTest, TriggerEntersOncePerOverlapAndTellsBothObjects) {
  GameObject* car = Object("Car", GameLayers::Car, {0, 0, 0});
  Body(car, true);
  auto* carBox = Box(car, {2, 1, 4});
  auto* carLog = car->AddComponent<ContactLog>();
  GameObject* coin = Object("Coin", GameLayers::Coin, {0, 0, 1});
  auto* coinBox = Box(coin, {1, 1, 1}, true);
  auto* coinLog = coin->AddComponent<ContactLog>();
  auto* deaf = coin->AddComponent<ContactLog>();
  deaf->SetEnabled(false);

  Frames(20);  // overlapping all along
  ASSERT_EQ(carLog->others.size(), 1u);
  EXPECT_EQ(carLog->others[0], coinBox);
  EXPECT_EQ(carLog->others[0]->gameObject().layer(), GameLayers::Coin);
  ASSERT_EQ(coinLog->others.size(), 1u);
  EXPECT_EQ(coinLog->others[0], carBox);
  EXPECT_TRUE(deaf->others.empty());

  coin->transform.SetPosition({0, 0, 10});  // leaves
  Frames(5);
  coin->transform.SetPosition({0, 0, 1});   // and comes back
  Frames(5);
  EXPECT_EQ(carLog->others.size(), 2u);
  EXPECT_EQ(coinLog->others.size(), 2u);

  // Switched off inside the car, the pair ends at once; switched on again
  // (even before another step), it enters anew.
  coin->SetActive(false);
  coin->SetActive(true);
  Frames(3);
  EXPECT_EQ(carLog->others.size(), 3u);
  coin->SetActive(false);
  Frames(3);
  coin->SetActive(true);
  Frames(3);
  EXPECT_EQ(carLog->others.size(), 4u);
  EXPECT_EQ(coinLog->others.size(), 4u);
  EXPECT_TRUE(deaf->others.empty());
}

TEST(PhysicsPairs, ATriggerPairNeedsATriggerAndABody) {
  enum Side { StaticSolid, StaticTrigger, KinematicSolid, DynamicSolid, KinematicTrigger };
  struct Case {
    const char* what;
    Side a, b;
    size_t contacts;
  } cases[] = {
      {"trigger and a static solid", StaticTrigger, StaticSolid, 0},
      {"two triggers without bodies", StaticTrigger, StaticTrigger, 0},
      {"kinematic solid and a static solid", KinematicSolid, StaticSolid, 0},
      {"trigger and a kinematic body", StaticTrigger, KinematicSolid, 1},
      {"trigger and a dynamic body", StaticTrigger, DynamicSolid, 1},
      {"trigger on a body and a static solid", KinematicTrigger, StaticSolid, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    Physics physics(world);
    ContactLog* logs[2];
    int i = 0;
    for (Side s : {c.a, c.b}) {
      GameObject* g = world.CreateObject(i == 0 ? "A" : "B");
      g->transform.SetPosition({0, 0, 0.5f * static_cast<float>(i)});
      if (s == KinematicSolid || s == DynamicSolid || s == KinematicTrigger) {
        auto* rb = g->AddComponent<Rigidbody>();
        rb->isKinematic = s != DynamicSolid;
        rb->useGravity = false;
      }
      auto* box = g->AddComponent<BoxCollider>();
      box->isTrigger = s == StaticTrigger || s == KinematicTrigger;
      logs[i++] = g->AddComponent<ContactLog>();
    }
    for (int f = 0; f < 10; ++f) world.Tick(kStep);
    EXPECT_EQ(logs[0]->others.size(), c.contacts);
    EXPECT_EQ(logs[1]->others.size(), c.contacts);
  }
}

TEST_F(PhysicsTest, ScrolledTriggerFollowsItsSegment) {
  GameObject* car = Object("Car", GameLayers::Car, {0, 0, 0});
  Body(car, true);
  Box(car, {2, 1, 4});  // z from -2 to 2
  auto* carLog = car->AddComponent<ContactLog>();
  GameObject* segment = Object("Segment", Layers::Default, {0, 0, 30});
  auto* coin = Box(Object("Coin", GameLayers::Coin, {0, 0, 0}, segment), {1, 1, 1}, true);

  int firstContactFrame = -1;
  for (int frame = 1; frame <= 60; ++frame) {
    segment->transform.Translate({0, 0, -1});  // as the track moves its segments
    Frames(1);
    ASSERT_NEAR(coin->bounds().center().z, 30.0f - static_cast<float>(frame), 1e-4f);
    if (firstContactFrame < 0 && !carLog->others.empty()) firstContactFrame = frame;
  }
  // At z = 3 the coin (half a unit deep) is half a unit clear of the car; at z = 2 it overlaps.
  EXPECT_EQ(firstContactFrame, 28);
  EXPECT_EQ(carLog->others.size(), 1u);
}

TEST_F(PhysicsTest, BoxResizedAtRunTimeTakesEffect) {
  GameObject* car = Object("Car", GameLayers::Car, {0, 0, 0});
  Body(car, true);
  auto* box = Box(car, {0.2f, 0.2f, 0.2f});
  auto* carLog = car->AddComponent<ContactLog>();
  Box(Object("Building", GameLayers::GroundBuilding, {0, 0, 3}), {1, 1, 1}, true);
  Frames(5);
  EXPECT_TRUE(carLog->others.empty());

  box->size = {2, 1, 4};
  box->center = {0, 0, 0.5f};  // now reaches z = 2.5
  Frames(5);
  EXPECT_EQ(carLog->others.size(), 1u);
  EXPECT_NEAR(box->bounds().max.z, 2.5f, 1e-4f);
}

// =============================================================================
// [SECTION] Bodies
// =============================================================================

TEST_F(PhysicsTest, FallsUnderGravityOnceKinematicIsSwitchedOff) {
  GameObject* g = Object("Car", GameLayers::Car, {3, 10, 0});
  auto* rb = Body(g, true);
  rb->angularDrag = 0;
  Box(g, {1, 1, 1});
  Frames(10);
  EXPECT_EQ(g->transform.position(), Vec3(3, 10, 0));  // kinematic: gravity does nothing

  for (int i = 0; i < 5; ++i) {  // moved by the game, as the car is
    g->transform.Translate({1, 0, 0});
    Frames(1);
  }
  EXPECT_EQ(g->transform.position(), Vec3(8, 10, 0));

  rb->isKinematic = false;  // from its pose, at rest
  const int n = 25;         // half a second of steps
  Frames(n);
  const float g9 = 9.81f;
  const Vec3 p = g->transform.position();
  EXPECT_NEAR(p.x, 8, 1e-4f);
  EXPECT_NEAR(p.z, 0, 1e-4f);
  EXPECT_NEAR(p.y, 10 - g9 * kStep * kStep * n * (n + 1) / 2, 1e-3f);  // stepped integration
  EXPECT_NEAR(rb->velocity().y, -g9 * kStep * n, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);

  rb->isKinematic = true;  // caught: stays where it is
  Frames(5);
  EXPECT_NEAR(g->transform.position().y, p.y, 1e-4f);
}

// Stops its body when it reaches the catch volume, as the car does.
class PhysicsTestCatcher : public Behaviour {
 public:
  DL_COMPONENT(PhysicsTestCatcher)
  static void DescribeFields(FieldTable<PhysicsTestCatcher>&) {}
  int caught = 0;
  void OnTriggerEnter(Collider& other) override {
    if (other.gameObject().layer() != GameLayers::GroundColl) return;
    ++caught;
    gameObject().GetComponent<Rigidbody>()->isKinematic = true;
  }
};
DL_REGISTER_COMPONENT(PhysicsTestCatcher);

TEST_F(PhysicsTest, FallingBodyLandsOnTheRoadOrIsCaughtBelowIt) {
  Object("Road", GameLayers::Load, {0, 0, 0})->AddComponent<MeshCollider>()->SetMesh(Strip(-5, 5, 0, 100));
  Box(Object("Catch", GameLayers::GroundColl, {0, -20, 50}), {200, 2, 200}, true);
  GameObject* onRoad = Object("OnRoad", GameLayers::Car, {0, 3, 50});
  Body(onRoad, false);
  Box(onRoad, {1, 1, 1});
  GameObject* offRoad = Object("OffRoad", GameLayers::Car, {30, 3, 50});
  Body(offRoad, false);
  Box(offRoad, {1, 1, 1});
  auto* catcher = offRoad->AddComponent<PhysicsTestCatcher>();

  Frames(150);  // three seconds
  EXPECT_NEAR(onRoad->transform.position().y, 0.5f, 0.05f);  // resting on the road
  EXPECT_NEAR(onRoad->transform.position().x, 0, 0.05f);
  EXPECT_EQ(catcher->caught, 1);
  const float caughtAt = offRoad->transform.position().y;
  EXPECT_LT(caughtAt, -18);
  Frames(10);
  EXPECT_EQ(offRoad->transform.position().y, caughtAt);  // kinematic again: held
}

TEST_F(PhysicsTest, ImpulseTorqueSpinsAboutTheGivenWorldAxis) {
  for (Vec3 axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) {
    SCOPED_TRACE(testing::Message() << "axis " << axis.x << "," << axis.y << "," << axis.z);
    GameObject* g = Object("Car", GameLayers::Car, {0, 10, 0});
    g->transform.SetEulerAngles({20, 30, 0});  // local axes differ from world axes
    auto* rb = Body(g, true, false);
    rb->angularDrag = 0;
    Box(g, {1, 1, 1});  // a cube: the spin follows the torque
    Frames(2);
    const Quat start = g->transform.rotation();

    rb->isKinematic = false;  // as a falling car is spun: switched off, then torques
    rb->AddTorque(axis * 0.05f, ForceMode::Impulse);
    const float spin = 0.05f / (1.0f / 6.0f);  // impulse / inertia of a unit cube, radians per second
    EXPECT_NEAR(glm::length(rb->angularVelocity() - axis * spin), 0, 1e-4f);

    Frames(50);  // one second
    const Quat turned = g->transform.rotation() * glm::inverse(start);
    EXPECT_NEAR(glm::angle(turned), spin, 1e-3f);
    EXPECT_GT(glm::dot(glm::axis(turned), axis), 0.9999f);
    EXPECT_NEAR(glm::length(g->transform.position() - Vec3(0, 10, 0)), 0, 1e-4f);

    rb->AddTorque(axis * 50.0f, ForceMode::Impulse);  // far too hard: clamped
    EXPECT_NEAR(glm::length(rb->angularVelocity()), rb->maxAngularVelocity, 1e-3f);
    world.Destroy(g);
  }
}

TEST_F(PhysicsTest, BodyOfTwoBoxesKnowsWhichBoxTouchedAndSpinsAboutItsMiddle) {
  GameObject* car = Object("Car", GameLayers::Car, {0, 0, 0});
  auto* rb = Body(car, true, false);
  rb->angularDrag = 0;
  auto* front = Box(car, {1, 1, 1});
  auto* back = Box(car, {1, 1, 1});
  back->center = {3, 0, 0};
  GameObject* coin = Object("Coin", GameLayers::Coin, {3, 0, 0.5f});
  Box(coin, {0.5f, 0.5f, 0.5f}, true);
  auto* coinLog = coin->AddComponent<ContactLog>();
  Frames(5);
  ASSERT_EQ(coinLog->others.size(), 1u);
  EXPECT_EQ(coinLog->others[0], back);

  const uint32_t carMask = LayerMask::GetMask({"Car"});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, 11, carMask, hit));
  EXPECT_EQ(hit.collider, back);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 11, carMask, hit));
  EXPECT_EQ(hit.collider, front);

  // Dynamic, it turns about the middle of its two boxes, which stays put.
  rb->isKinematic = false;
  rb->AddTorque({0, 0.5f, 0}, ForceMode::Impulse);
  Frames(50);
  EXPECT_GT(glm::angle(car->transform.rotation()), 0.1f);
  EXPECT_NEAR(glm::length(car->transform.TransformPoint({1.5f, 0, 0}) - Vec3(1.5f, 0, 0)), 0, 1e-3f);
}

// The longest frame (1/3 s) at the game's fastest time scale (1.3) is stepped
// whole: 21 steps, then 22 with the carried remainder. A backlog past the cap
// is dropped, not carried into the next frame.
TEST_F(PhysicsTest, LongFramesStepWholeUpToTheCapAndDropTheRest) {
  GameObject* g = Object("Ball", Layers::Default, {0, 1000, 0});
  auto* rb = Body(g, false);
  Box(g, {1, 1, 1});
  Frames(1);
  auto stepsOf = [&](float timeScale, float dt) {
    const float v0 = rb->velocity().y;
    Time::SetTimeScale(timeScale);
    world.Tick(dt);
    Time::SetTimeScale(1);
    return static_cast<int>(std::lround((v0 - rb->velocity().y) / (9.81f * kStep)));
  };
  EXPECT_EQ(stepsOf(1.3f, Time::kMaxDeltaTime), 21);
  EXPECT_EQ(stepsOf(1.3f, Time::kMaxDeltaTime), 22);
  EXPECT_EQ(stepsOf(4.0f, Time::kMaxDeltaTime), Physics::kMaxStepsPerFrame);
  EXPECT_EQ(stepsOf(1, kStep), 1) << "the dropped backlog does not come back";
}

// Each force mode changes a 2 kg body's velocity as its units say, over the
// one fixed step that follows.
TEST_F(PhysicsTest, EachForceModeChangesTheVelocityAsItsUnitsSay) {
  const struct {
    ForceMode mode;
    float dv;  // world units per second after one step, for 4 units along x
  } cases[] = {
      {ForceMode::Force, 4.0f / 2 * Physics::kFixedTimeStep},
      {ForceMode::Acceleration, 4.0f * Physics::kFixedTimeStep},
      {ForceMode::Impulse, 4.0f / 2},
      {ForceMode::VelocityChange, 4.0f},
  };
  for (const auto& c : cases) {
    GameObject* g = Object("Ball", Layers::Default, {0, 0, 0});
    auto* rb = Body(g, false, false);
    rb->mass = 2;
    rb->drag = 0;
    Box(g, {1, 1, 1});
    Frames(1);
    rb->AddForce({4, 0, 0}, c.mode);
    world.Tick(Physics::kFixedTimeStep);
    EXPECT_NEAR(rb->velocity().x, c.dv, 1e-4f) << static_cast<int>(c.mode);
    world.Destroy(g);
    Frames(1);
  }
}

TEST_F(PhysicsTest, NothingStepsWhileTimeStands) {
  GameObject* g = Object("Car", GameLayers::Car, {0, 10, 0});
  Body(g, false);
  Box(g, {1, 1, 1});
  auto* log = g->AddComponent<ContactLog>();
  Box(Object("Coin", GameLayers::Coin, {0, 10, 0}), {1, 1, 1}, true);

  Time::SetTimeScale(0);
  Frames(20);
  EXPECT_EQ(g->transform.position(), Vec3(0, 10, 0));
  EXPECT_TRUE(log->others.empty());

  Time::SetTimeScale(1);
  Frames(1, kStep / 2);  // half a step of time: still nothing
  EXPECT_EQ(g->transform.position(), Vec3(0, 10, 0));
  Frames(1, kStep / 2);  // the other half: one step
  EXPECT_LT(g->transform.position().y, 10);
  EXPECT_EQ(log->others.size(), 1u);
}

// Segments are instances of templates: the copy collides, the template never.
TEST_F(PhysicsTest, InstantiatedSegmentCollidesLikeItsTemplate) {
  GameObject* tmpl = world.CreateObject("Segment", &world.templateStore());
  GameObject* road = world.CreateChild(*tmpl, "Road");
  road->SetLayer(GameLayers::Load);
  auto* tmplCol = road->AddComponent<MeshCollider>();
  tmplCol->SetMesh(Strip(-5, 5, 0, 100));
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 50}, {0, -1, 0}, 11, LayerMask::kAll, hit));

  GameObject* copy = world.Instantiate(*tmpl);
  copy->transform.SetPosition({0, 0, -20});
  ASSERT_TRUE(Physics::Raycast({0, 5, 50}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  EXPECT_NE(hit.collider, tmplCol);
  EXPECT_EQ(&hit.collider->gameObject(), copy->Find("Road"));
  EXPECT_FALSE(Physics::Raycast({0, 5, 90}, {0, -1, 0}, 11, LayerMask::kAll, hit));  // moved with its root
}

// Objects made before the physics, parts destroyed under a body, and a world
// that goes before its physics (the sanitizer build watches the memory).
// A tumbling box dropped across the seams of a row of overlapping road strips,
// after the strips joined the simulation in the order `joinOrder` (each one
// switched on a frame apart). With `reseat` the simulation is reseated
// before the drop, as a race does at its start. Returns where the box is
// after two seconds.
std::vector<Vec3> DropAcrossSeams(const std::vector<int>& joinOrder, bool reseat) {
  World world;
  Physics physics{world};
  std::vector<GameObject*> strips;
  for (int i = 0; i < 6; ++i) {
    GameObject* g = world.CreateObject(("Strip" + std::to_string(i)).c_str());
    g->SetLayer(GameLayers::Load);
    g->AddComponent<MeshCollider>()->SetMesh(Strip(-6.0f + 2.0f * static_cast<float>(i), -3.0f + 2.0f * static_cast<float>(i), 0, 40));
    g->SetActive(false);
    physics.Prepare(*g);  // made in the same order every time, as a track lays its segments
    strips.push_back(g);
  }
  std::vector<GameObject*> boxes;
  for (int i = 0; i < 3; ++i) {
    GameObject* g = world.CreateObject(("Box" + std::to_string(i)).c_str());
    g->SetLayer(GameLayers::Car);
    g->transform.SetLocalPosition({-1.0f + static_cast<float>(i), 2.0f + 0.7f * static_cast<float>(i), 20});
    g->transform.SetLocalRotation(glm::angleAxis(0.3f + 0.4f * static_cast<float>(i), glm::normalize(Vec3(1, 0.5f, 0.2f))));
    auto* rb = g->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* box = g->AddComponent<BoxCollider>();
    box->size = {1.6f, 0.6f, 2.4f};
    boxes.push_back(g);
  }
  for (int i : joinOrder) {
    strips[static_cast<size_t>(i)]->SetActive(true);
    world.Tick(kStep);
  }
  if (reseat) physics.Reseat();
  for (GameObject* g : boxes) g->GetComponent<Rigidbody>()->isKinematic = false;
  for (int i = 0; i < 100; ++i) world.Tick(kStep);
  std::vector<Vec3> out;
  for (GameObject* g : boxes) out.push_back(g->transform.position());
  return out;
}

// Bullet's answers depend on the order its objects joined it; a replay starts
// its race without the lobby frames in which the recorded race's road came in
// bit by bit, so the race must start from the same simulation either way.
TEST(PhysicsReseat, WhatFollowsDependsOnlyOnWhatIsInTheSimulation) {
  const std::vector<int> inOrder = {0, 1, 2, 3, 4, 5}, shuffled = {4, 1, 5, 0, 3, 2};
  const std::vector<Vec3> a = DropAcrossSeams(inOrder, true), b = DropAcrossSeams(shuffled, true);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "box " << i;
  // The case is one where the joining order shows without a reseat.
  const std::vector<Vec3> c = DropAcrossSeams(inOrder, false), d = DropAcrossSeams(shuffled, false);
  EXPECT_NE(c, d) << "this drop does not depend on the joining order: it shows nothing";
}

TEST(PhysicsLifetime, CollidersAndBodiesComeAndGoInAnyOrder) {
  auto world = std::make_unique<World>();
  GameObject* car = world->CreateObject("Car");
  car->SetLayer(GameLayers::Car);
  car->AddComponent<Rigidbody>()->isKinematic = true;
  auto* box = car->AddComponent<BoxCollider>();
  GameObject* wall = world->CreateObject("Wall");
  wall->transform.SetPosition({10, 0, 0});
  wall->AddComponent<BoxCollider>();

  auto physics = std::make_unique<Physics>(*world);  // takes in what is already live
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  EXPECT_EQ(hit.collider, box);
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, 11, LayerMask::kAll, hit));

  world->Destroy(box);  // the body's only shape
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  car->GetComponent<Rigidbody>()->isKinematic = false;
  world->Tick(kStep);
  EXPECT_LT(car->transform.position().y, 0);  // falls without a shape

  world->Destroy(car);
  world->Tick(kStep);
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  world.reset();  // the world first, then its physics
  EXPECT_FALSE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, 11, LayerMask::kAll, hit));
  physics.reset();
  EXPECT_EQ(Physics::current(), nullptr);
}

}  // namespace
}  // namespace dl
