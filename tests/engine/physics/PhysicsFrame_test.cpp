// The moving frame and prepared colliders: a road that scrolls and turns under
// a car plays the same in the frame's space as in world space (ray hits,
// contacts, a body resting on it), and colliders prepared up front come and go
// without taking heap blocks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Counts the trigger contacts its object hears, by the frame they came in.
class PhysicsFrameTestContacts : public Behaviour {
 public:
  DL_COMPONENT(PhysicsFrameTestContacts)
  std::vector<int> frames;
  int now = 0;
  static void DescribeFields(FieldTable<PhysicsFrameTestContacts>&) {}
  void OnTriggerEnter(Collider&) override { frames.push_back(now); }
};
DL_REGISTER_COMPONENT(PhysicsFrameTestContacts);

namespace {

constexpr float kStep = Physics::kFixedTimeStep;

struct Outcome {
  std::vector<uint32_t> found;   // per frame: which of the rays hit
  std::vector<std::vector<std::string>> names;  // per frame: what each ray hit
  std::vector<float> heights;    // per frame and ray: the hit's height
  std::vector<int> contacts;     // frames the car met the coin
  Vec3 ballResting{0};           // the ball on the deck, before the turn
  Vec3 ball{0};                  // where it is at the end
};

// A deck with a coin and a post under a parent that scrolls toward -z (and
// turns once); a kinematic car and a falling ball outside it; three rays down
// each frame. `useFrame` runs the simulation in the parent's space.
Outcome Drive(bool useFrame) {
  World world;
  Physics physics(world);
  GameObject* road = world.CreateObject("Road");
  road->transform.SetLocalPosition({0, 10, 0});
  auto child = [&](const char* name, int layer, Vec3 pos, Vec3 size, bool trigger) {
    GameObject* g = world.CreateChild(*road, name);
    g->SetLayer(layer);
    g->transform.SetLocalPosition(pos);
    auto* b = g->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return g;
  };
  child("Deck", GameLayers::Load, {0, -0.5f, 60}, {40, 1, 240}, false);
  child("Coin", GameLayers::Coin, {0, 1, 30}, {2, 2, 2}, true);
  GameObject* post = child("Post", GameLayers::Load, {6, 2, 40}, {1, 4, 1}, false);
  if (useFrame) physics.SetFrame(&road->transform);

  GameObject* car = world.CreateObject("Car");
  car->SetLayer(GameLayers::Car);
  car->transform.SetLocalPosition({0, 10.5f, 0});
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->size = {2, 1, 4};
  auto* contacts = car->AddComponent<PhysicsFrameTestContacts>();
  GameObject* ball = world.CreateObject("Ball");
  ball->transform.SetLocalPosition({-6, 13, 0});
  ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>()->radius = 0.5f;

  Outcome out;
  const Vec3 origins[3] = {{0, 15, 0}, {3, 15, 0}, {18, 15, 0}};
  const uint32_t mask = LayerMask::GetMask({"Load"});
  for (int f = 0; f < 150; ++f) {
    contacts->now = f;
    road->transform.SetLocalPosition(road->transform.localPosition() + Vec3(0, 0, -0.5f));
    if (f == 99) out.ballResting = ball->transform.position();
    if (f == 50) post->transform.SetLocalPosition({3, 2, 40});      // something moves within it
    if (f == 100) road->transform.SetLocalEulerAngles({0, 30, 0});  // the frame turns
    world.Tick(kStep);
    RaycastHit hits[3];
    const uint32_t found = Physics::Raycasts(origins, {0, -1, 0}, 3, 11, mask, hits);
    out.found.push_back(found);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      RaycastHit one;
      const bool hit = Physics::Raycast(origins[i], {0, -1, 0}, 11, mask, one);
      EXPECT_EQ(hit, (found >> i & 1u) != 0) << "ray " << i << " frame " << f;
      EXPECT_EQ(one.collider, hits[i].collider) << "ray " << i << " frame " << f;
      EXPECT_NEAR(one.point.y, hits[i].point.y, 1e-5f);
      names.push_back(hit ? one.collider->gameObject().name() : "");
      out.heights.push_back(one.point.y);
    }
    out.names.push_back(names);
  }
  out.contacts = contacts->frames;
  out.ball = ball->transform.position();
  return out;
}

TEST(PhysicsFrame, AScrollingTurningRoadPlaysAsInWorldSpace) {
  const Outcome world = Drive(false);
  const Outcome frame = Drive(true);
  // The run shows what it should: the post, moved under ray 1, passes it; ray
  // 2 leaves the deck after the turn; the coin meets the car; the ball rests.
  ASSERT_EQ(world.names[10], (std::vector<std::string>{"Deck", "Deck", "Deck"}));
  bool postSeen = false;
  for (const auto& n : world.names) postSeen |= n[1] == "Post";
  EXPECT_TRUE(postSeen);
  EXPECT_EQ(world.names.back()[2], "") << "the turn took the deck from under ray 2";
  ASSERT_EQ(world.contacts.size(), 1u);
  EXPECT_NEAR(world.ballResting.y, 10.5f, 0.05f);
  EXPECT_LT(world.ball.y, 9.0f) << "the turn took the deck from under the ball too";

  EXPECT_EQ(frame.found, world.found);
  EXPECT_EQ(frame.names, world.names);
  ASSERT_EQ(frame.heights.size(), world.heights.size());
  // Bullet finds a box's face to within a few thousandths either way.
  for (size_t i = 0; i < world.heights.size(); ++i) EXPECT_NEAR(frame.heights[i], world.heights[i], 5e-3f) << i;
  EXPECT_EQ(frame.contacts, world.contacts);
  EXPECT_NEAR(frame.ballResting.y, world.ballResting.y, 1e-2f);
  EXPECT_NEAR(frame.ball.x, world.ball.x, 1e-2f);
  EXPECT_NEAR(frame.ball.y, world.ball.y, 1e-2f);
  EXPECT_NEAR(frame.ball.z, world.ball.z, 1e-2f);
}

TEST(PhysicsFrame, PreparedCollidersComeAndGoWithoutHeapBlocks) {
  World world;
  Physics physics(world);
  GameObject* segment = world.CreateObject("Segment");
  for (int i = 0; i < 40; ++i) {
    GameObject* g = world.CreateChild(*segment, "Box");
    g->SetLayer(GameLayers::Load);
    g->transform.SetLocalPosition({static_cast<float>(i) * 3, 0, 0});
    g->AddComponent<BoxCollider>()->size = {2, 1, 2};
    if (i % 4 == 0) g->AddComponent<SphereCollider>()->isTrigger = true;
  }
  auto strip = std::make_shared<Mesh>();  // a road under the boxes
  strip->positions = {{-5, -1, -5}, {200, -1, -5}, {200, -1, 5}, {-5, -1, 5}};
  strip->indices = {0, 2, 1, 0, 3, 2};
  strip->RecomputeBounds();
  GameObject* road = world.CreateChild(*segment, "Road");
  road->SetLayer(GameLayers::GroundLoad);
  road->AddComponent<MeshCollider>()->SetMesh(strip);
  segment->SetActive(false);
  EXPECT_EQ(physics.Prepare(*segment, false), 1) << "the road's mesh left for later";
  EXPECT_EQ(physics.Prepare(*segment), 0);
  GameObject* car = world.CreateObject("Car");
  car->SetLayer(GameLayers::Car);
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->size = {2, 1, 4};
  const uint32_t mask = LayerMask::GetMask({"Load"});
  RaycastHit hit;

  world.Tick(kStep);
  EXPECT_FALSE(Physics::Raycast({6, 5, 0}, {0, -1, 0}, 11, mask, hit)) << "switched off";
  uint64_t before = 0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    if (cycle == 2) before = Physics::engineAllocationCount();  // the pool has seen the busiest moment
    segment->SetActive(true);
    // The car drives along the boxes, meeting the triggers.
    for (int f = 0; f < 5; ++f) {
      car->transform.SetLocalPosition({static_cast<float>(cycle * 6 + f), 0.5f, 0});
      world.Tick(kStep);
    }
    ASSERT_TRUE(Physics::Raycast({6, 5, 0}, {0, -1, 0}, 11, mask, hit)) << "cycle " << cycle;
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({1.5f, 5, 0}, {0, -1, 0}, 11, LayerMask::GetMask({"GroundLoad"}), hit));
    EXPECT_NEAR(hit.point.y, -1, 1e-4f);
    segment->SetActive(false);
    world.Tick(kStep);
    EXPECT_FALSE(Physics::Raycast({6, 5, 0}, {0, -1, 0}, 11, mask, hit));
  }
  EXPECT_EQ(Physics::engineAllocationCount(), before);
}

}  // namespace
}  // namespace dl
