/*
 * Builds object trees from JSON templates and checks both the templates and the copies made from
 * them. The fixture writes small template files to a temporary folder and points the asset
 * directory at it; Resources::LoadTemplate turns a file into a template, and World::Instantiate
 * copies that into the running scene. Two tests switch back to the shipped assets instead. The
 * asset directory and the template cache outlive a single test, so the cache has to be cleared
 * whenever the directory changes. The last test skips files and hands JSON straight to
 * ObjectJson::Build, then reads the problem lines it collected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "game/GameLayers.h"
#include "support/TempDir.h"

namespace dl {

// A component with every kind of reference a template can hold.
class TemplateRefs : public Component {
  DL_COMPONENT(TemplateRefs)
  GameObject* target = nullptr;
  // JSON gives an object's name here, and the reader stores that object's transform: "Front"
  // becomes &front->transform.
  Transform* pivot = nullptr;
  // Also written as an object's name; "Bed" resolves to the MeshFilter found on that object.
  MeshFilter* filter = nullptr;
  std::vector<GameObject*> parts;
  float speed = 0;  // world units per second
  // These strings are the keys used in the JSON below, so renaming one means changing the
  // templates and the expected problem text too.
  static void DescribeFields(FieldTable<TemplateRefs>& t) {
    t.Add("target", &TemplateRefs::target);
    t.Add("pivot", &TemplateRefs::pivot);
    t.Add("filter", &TemplateRefs::filter);
    t.Add("parts", &TemplateRefs::parts);
    t.Add("speed", &TemplateRefs::speed);
  }
};
DL_REGISTER_COMPONENT(TemplateRefs);

namespace {

namespace fs = std::filesystem;

// Gives each test its own world and its own asset folder.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ofstream does not create missing folders, so they must exist before the writes below.
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before anything loads them.
    fs::create_directories(dir_ / "Prefabs/Test");
    std::ofstream(dir_ / "Prefabs/Test/Wheel.json") << R"({"name": "Wheel", "components": [
        {"type": "MeshFilter", "shape": "cylinder", "size": [1, 1, 0.4], "segments": 10, "hub": 0.6}]})";
    // The root's component refers to objects that appear later in the file, one by id ("axle") and
    // the others by name, two of them a level further down. References can therefore only be
    // resolved once the children exist. Both wheels come from one nested template and override its
    // name and pose.
    std::ofstream(dir_ / "Prefabs/Test/Cart.json") << R"({"name": "Cart", "components": [
        {"type": "TemplateRefs", "target": "axle", "pivot": "Front", "filter": "Bed", "parts": ["Front", "Back"],
         "speed": 12.5}],
      "children": [
        {"name": "Bed", "components": [{"type": "MeshFilter", "shape": "box", "size": [2, 0.5, 4], "color": "#ff8800"}]},
        {"name": "Axle", "id": "axle", "position": [0, 0.5, 1.5], "children": [
          {"name": "Front", "template": "Prefabs/Test/Wheel", "position": [-1, 0, 0], "rotation": [0, 270, 180]},
          {"name": "Back", "template": "Prefabs/Test/Wheel", "position": [1, 0, 0]}]}]})";
    // Kept for TearDown, and for the tests that go back to the shipped assets.
    old_ = Paths::AssetDir();
    Paths::SetAssetDir(dir_.string());
    Resources::ClearCache();
  }
  void TearDown() override {
    // Runs while world_ still exists, since fixture members are destroyed only after TearDown.
    Resources::ClearCache();
    Paths::SetAssetDir(old_);
  }
  World world_;
  SceneManager scenes_{world_};
  test::TempDir tmp_;
  // Initialised from tmp_, so it must stay declared after it.
  const fs::path dir_ = tmp_.path();
  std::string old_;
};

TEST_F(TemplateTest, InstancesCopyFieldsRemapReferencesAndShareMeshes) {
  world_.CreateScene("Test");
  GameObject* tpl = Resources::LoadTemplate("Prefabs/Test/Cart");
  ASSERT_NE(tpl, nullptr);
  GameObject* holder = world_.CreateObject("Holder");
  GameObject* a = world_.Instantiate(*tpl, holder);
  GameObject* b = world_.Instantiate(*tpl, holder);
  ASSERT_TRUE(a && b && a != tpl && a != b);

  for (GameObject* copy : {a, b}) {
    EXPECT_TRUE(copy->activeInHierarchy());
    auto* refs = copy->GetComponent<TemplateRefs>();
    ASSERT_NE(refs, nullptr);
    EXPECT_FLOAT_EQ(refs->speed, 12.5f);
    GameObject* axle = copy->Find("Axle");
    GameObject* front = copy->Find("Axle/Front");
    ASSERT_TRUE(axle && front);
    EXPECT_EQ(refs->target, axle) << "references point into the copy, not the template";
    EXPECT_EQ(refs->pivot, &front->transform);
    EXPECT_EQ(refs->filter, copy->Find("Bed")->GetComponent<MeshFilter>());
    ASSERT_EQ(refs->parts.size(), 2u);
    EXPECT_EQ(refs->parts[0], front);
    EXPECT_EQ(refs->parts[1], copy->Find("Axle/Back"));
    // Poses and fields come across, nested templates included.
    EXPECT_FLOAT_EQ(axle->transform.localPosition().z, 1.5f);
    // 270 has to read back as 270, not as the equal turn of -90.
    EXPECT_NEAR(front->transform.localEulerAngles().y, 270.0f, 1e-3f);
    auto* wheel = front->GetComponent<MeshFilter>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->shape, "cylinder");
    EXPECT_EQ(wheel->segments, 10);
    // Green is byte 0x88, 136 of 255, so about 0.533: channels are plain fractions from 0 to 1.
    EXPECT_FLOAT_EQ(refs->filter->color.g, 0x88 / 255.0f);
  }

  // One mesh per distinct parameter set: template, copies and both wheels share.
  auto* tplBed = tpl->Find("Bed")->GetComponent<MeshFilter>();
  auto* bedA = a->Find("Bed")->GetComponent<MeshFilter>();
  auto* bedB = b->Find("Bed")->GetComponent<MeshFilter>();
  // Keeps the sharing checks below from passing on empty meshes.
  EXPECT_FALSE(bedA->mesh()->indices.empty());
  EXPECT_EQ(bedA->mesh().get(), tplBed->mesh().get());
  EXPECT_EQ(bedA->mesh().get(), bedB->mesh().get());
  auto* frontA = a->Find("Axle/Front")->GetComponent<MeshFilter>();
  auto* backB = b->Find("Axle/Back")->GetComponent<MeshFilter>();
  // A front wheel of one copy against a back wheel of the other: name and pose play no part in
  // which mesh is used.
  EXPECT_EQ(frontA->mesh().get(), backB->mesh().get());
  // Without this, handing one mesh to everybody would pass the checks above.
  EXPECT_NE(frontA->mesh().get(), bedA->mesh().get());

  // Changing a copy's fields and rebuilding gives that copy its own mesh.
  bedA->size = {3, 0.5f, 4};
  bedA->Rebuild();
  EXPECT_NE(bedA->mesh().get(), bedB->mesh().get());
  // The width follows the new size, while the other copy stays at 2: the shared mesh was replaced
  // for this copy, not edited in place.
  EXPECT_NEAR(bedA->mesh()->bounds.size().x, 3.0f, 1e-4f);
  EXPECT_NEAR(bedB->mesh()->bounds.size().x, 2.0f, 1e-4f);
}

TEST_F(TemplateTest, TemplatesParsedAheadBuildAsLoadedOnesAndBadFilesSayWhy) {
  world_.CreateScene("Test");
  std::ofstream(dir_ / "Prefabs/Test/Broken.json") << R"({"name": "Broken", )";
  // One good file, one cut off in mid-object, one absent and one path that climbs out of the asset
  // folder. Bad entries do not stop the good one, and they show up as null at the load.
  Resources::ParseAhead({"Prefabs/Test/Cart", "Prefabs/Test/Broken", "Prefabs/Test/Missing", "../Outside"});
  GameObject* cart = Resources::LoadTemplate("Prefabs/Test/Cart");
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->Find("Axle/Front")->GetComponent<MeshFilter>()->segments, 10) << "its nested template too";
  EXPECT_EQ(Resources::LoadTemplate("Prefabs/Test/Cart"), cart) << "built once";
  EXPECT_EQ(Resources::LoadTemplate("Prefabs/Test/Broken"), nullptr);
  EXPECT_EQ(Resources::LoadTemplate("Prefabs/Test/Missing"), nullptr);
  EXPECT_EQ(Resources::LoadTemplate("../Outside"), nullptr);
  // A file fixed after a failed load is read again.
  std::ofstream(dir_ / "Prefabs/Test/Broken.json") << R"({"name": "Fixed"})";
  GameObject* fixed = Resources::LoadTemplate("Prefabs/Test/Broken");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->name(), "Fixed");
}

TEST_F(TemplateTest, ShippedCarKeepsItsProbeHierarchyWhenCopied) {
  Paths::SetAssetDir(old_);  // the shipped assets
  Resources::ClearCache();
  world_.CreateScene("Test");
  GameObject* tpl = Resources::LoadTemplate("Prefabs/Cars/Truck");
  ASSERT_NE(tpl, nullptr);
  GameObject* car = world_.Instantiate(*tpl, world_.CreateObject("Car"));
  ASSERT_GE(car->childCount(), 1);
  // The probe is reached by position, first child of the first child, so the order of children in
  // the asset matters here.
  GameObject* probe = car->child(0)->childCount() > 0 ? car->child(0)->child(0) : nullptr;
  ASSERT_NE(probe, nullptr);
  for (const char* w : {"Left", "Right", "B_Left", "B_Right", "BB_Left", "BB_Right"})
    EXPECT_NE(probe->Find(w), nullptr) << w;
  EXPECT_NE(car->Find("OpenEff"), nullptr);
  auto* body = car->GetComponentInChildren<MeshFilter>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->gameObject().name(), "Body");
  // Passing true includes inactive objects, so the template need not be active to be searched.
  EXPECT_EQ(body->mesh().get(), tpl->GetComponentInChildren<MeshFilter>(true)->mesh().get());
}

// The shipped segment, laid in a running scene, answers the ground probe's
// rays (5 above a point, 11 down): road under every waypoint, nothing in a
// hole, solid shoulder beside the road.
TEST_F(TemplateTest, ShippedSegmentAnswersTheGroundProbe) {
  Paths::SetAssetDir(old_);
  Resources::ClearCache();
  world_.CreateScene("Test");
  Physics physics(world_);
  MeshCollider::meshProvider = &MeshFilter::MeshOf;  // as at start-up (other tests swap it)
  GameObject* tpl = Resources::LoadTemplate("Prefabs/Segments/City/Mid4");
  ASSERT_NE(tpl, nullptr);
  GameObject* seg = world_.Instantiate(*tpl, world_.CreateObject("Loads"));
  // Moved off the origin, so points in the segment's own space miss unless they go through
  // TransformPoint.
  seg->transform.SetPosition({0, 0, 500});
  Time::Reset();  // physics steps on scaled time: run one step of it
  world_.Tick(Physics::kFixedTimeStep);

  const uint32_t ground = LayerMask::GetMask({"Load", "GroundLoad"});
  // Starts 5 above the point and reaches 6 below it. The layer is written only on a hit; after a
  // miss it keeps its earlier value.
  auto probe = [&](const Vec3& p, int& layer) {
    RaycastHit hit;
    if (!Physics::Raycast(p + Vec3(0, 5, 0), Vec3(0, -1, 0), 11, ground, hit)) return false;
    layer = hit.collider->gameObject().layer();
    return true;
  };
  int layer = -1;
  GameObject* wps = seg->Find("WayPoints");
  ASSERT_NE(wps, nullptr);
  // Keeps the loop below from passing with few or no waypoints.
  ASSERT_GT(wps->childCount(), 10);
  for (GameObject* w : wps->children()) {
    ASSERT_TRUE(probe(w->transform.position(), layer)) << w->name();
    EXPECT_EQ(layer, GameLayers::Load) << w->name();
  }

  // The first hole, from the road's own description: along its centreline at
  // the hole's middle, offset to the middle of its width.
  auto* road = seg->Find("Road")->GetComponent<MeshFilter>();
  ASSERT_GE(road->holes.size(), 4u);
  // The first four numbers describe one hole: start and end along the road, then its two sideways
  // edges. For example 10, 14, 0.5, 2.5 gives s = 12 and l = 1.5.
  const float s = (road->holes[0] + road->holes[1]) / 2, l = (road->holes[2] + road->holes[3]) / 2;
  const std::vector<float> arc = MeshGen::ArcLengths(road->points);
  // Finds the stretch of road that contains s. With arc lengths 0, 10, 20, 30 and s = 12, k stops
  // at 1. The k + 2 bound keeps point k + 1 valid, so an s past the end falls in the last stretch.
  size_t k = 0;
  while (k + 2 < arc.size() && arc[k + 1] < s) ++k;
  const Vec3 a = road->points[k], b = road->points[k + 1];
  // Continuing that example, (12 - 10) / (20 - 10) puts the centre 0.2 of the way from a to b.
  const Vec3 centre = a + (b - a) * ((s - arc[k]) / (arc[k + 1] - arc[k]));
  // Level and at right angles to the road: heading along +z gives +x.
  const Vec3 right = glm::normalize(Vec3(b.z - a.z, 0, a.x - b.x));
  const Vec3 hole = seg->transform.TransformPoint(centre + right * l);
  EXPECT_FALSE(probe(hole, layer)) << "a wheel over the hole finds ground on layer " << layer;
  // 3.5 to the side away from the hole, where the road is still whole.
  const Vec3 beside = seg->transform.TransformPoint(centre - right * (l > 0 ? 3.5f : -3.5f));
  ASSERT_TRUE(probe(beside, layer));
  EXPECT_EQ(layer, GameLayers::Load);
  // Same side as the hole but 9 out, past the road's edge.
  const Vec3 shoulder = seg->transform.TransformPoint(centre + right * (l > 0 ? 9.0f : -9.0f));
  ASSERT_TRUE(probe(shoulder, layer));
  EXPECT_EQ(layer, GameLayers::GroundLoad);
}

}  // namespace
}  // namespace dl

namespace dl {
namespace {

// A field of the wrong kind in a template or scene is one problem line that
// names the file and the field; the reader never throws.
TEST(ObjectJsonTypes, WrongKindsOfFieldsAreReportedNotThrown) {
  World world;
  Scene& templates = world.templateStore();
  struct Case {
    const char* json;
    const char* field;  // the problem line names it
  };
  // Each text is valid JSON with exactly one field of the wrong kind, so exactly one line is
  // expected. The last puts the mistake in a child, to show that nested objects are checked too.
  const Case cases[] = {
      {R"({"name": 7})", "\"name\""},
      {R"({"name": "A", "components": [{"type": "TemplateRefs", "add": "yes"}]})", "\"add\""},
      {R"({"name": "A", "active": 1})", "\"active\""},
      {R"({"name": "A", "id": ["x"]})", "\"id\""},
      {R"({"name": "A", "components": [{"type": "TemplateRefs", "enabled": "no"}]})", "enabled"},
      {R"({"name": "A", "components": [{"type": "TemplateRefs", "speed": "fast"}]})", "speed"},
      {R"({"name": "A", "children": [{"name": {"deep": true}}]})", "\"name\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A fresh collector for each case, so lines do not add up across cases.
    LoadProblems problems{"Prefabs/Test/Bad"};
    const nlohmann::json desc = nlohmann::json::parse(c.json);
    EXPECT_NO_THROW(ObjectJson::Build(desc, nullptr, &templates, problems));
    ASSERT_EQ(problems.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(problems.lines[0].rfind("Prefabs/Test/Bad: ", 0), 0u) << problems.lines[0];
    EXPECT_NE(problems.lines[0].find(c.field), std::string::npos) << problems.lines[0];
  }
  // Children nested without end stop at a depth no content reaches.
  nlohmann::json deep = {{"name", "leaf"}};
  // Each pass wraps the previous object as an only child, leaving the leaf under 200 parents.
  // json::array is spelled out because braces around a single json value may be taken as a copy of
  // it instead of a list.
  for (int i = 0; i < 200; ++i) deep = {{"name", "n"}, {"children", nlohmann::json::array({deep})}};
  LoadProblems problems{"Scenes/Deep"};
  ObjectJson::Build(deep, nullptr, &templates, problems);
  // One line for the whole tree, not one for each level beyond the limit.
  ASSERT_EQ(problems.lines.size(), 1u);
  EXPECT_NE(problems.lines[0].find("nested"), std::string::npos);
}

}  // namespace
}  // namespace dl
