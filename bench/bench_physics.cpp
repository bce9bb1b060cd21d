// One race frame of physics: 40 road segments (road and shoulder meshes,
// coin triggers) scrolled under a kinematic car, the fixed step, and eight
// ground-probe ray casts. The road scrolls either as the game does it, under
// one parent that is the simulation's frame (the probes cast at once), or by
// moving every segment in world space (the probes one by one), for reference.
// Counters report heap blocks taken per frame, ours (operator new) and the
// physics library's, once the road has warmed up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "game/GameLayers.h"

namespace {
std::atomic<uint64_t> gNews{0};
}  // namespace

// Counting replacements of the global allocation functions; they pair
// malloc with free, which the compiler cannot see across the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace dl {
namespace {

constexpr int kSegments = 40;
constexpr float kSegmentLength = 100;  // world units
constexpr int kCoinsPerSegment = 6;

// A grid of quads from x0 to x1 and z 0 to the segment length, gently rolling.
std::shared_ptr<Mesh> Grid(float x0, float x1, float y, int across, int along) {
  auto m = std::make_shared<Mesh>();
  for (int j = 0; j <= along; ++j)
    for (int i = 0; i <= across; ++i) {
      const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(across);
      const float z = kSegmentLength * static_cast<float>(j) / static_cast<float>(along);
      m->positions.push_back({x, y + 0.2f * std::sin(z * 0.1f), z});
    }
  const auto at = [across](int i, int j) { return static_cast<uint32_t>(j * (across + 1) + i); };
  for (int j = 0; j < along; ++j)
    for (int i = 0; i < across; ++i) {
      m->indices.insert(m->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
      m->indices.insert(m->indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  m->RecomputeBounds();
  return m;
}

struct Road {
  World world;
  Physics physics{world};
  GameObject* parent = nullptr;  // the frame, or nullptr
  std::vector<GameObject*> segments;
  GameObject* car = nullptr;

  // `live` segments are switched on; the rest wait switched off, as the
  // track keeps all but the two under the car.
  Road(int live, bool inFrame) {
    if (inFrame) {
      parent = world.CreateObject("Road");
      physics.SetFrame(&parent->transform);
    }
    Log::SetStderrLevel(LogLevel::Warn);
    const auto road = Grid(-5, 5, 0, 4, 40);
    const auto left = Grid(-15, -5, -0.5f, 2, 20);
    const auto right = Grid(5, 15, -0.5f, 2, 20);
    for (int s = 0; s < kSegments; ++s) {
      GameObject* seg = parent ? world.CreateChild(*parent, "Segment") : world.CreateObject("Segment");
      seg->transform.SetPosition({0, 0, static_cast<float>(s) * kSegmentLength - 200});
      const std::pair<const char*, std::shared_ptr<Mesh>> parts[] = {{"Road", road}, {"Left", left}, {"Right", right}};
      for (const auto& [name, mesh] : parts) {
        GameObject* g = world.CreateChild(*seg, name);
        g->SetLayer(mesh == road ? GameLayers::Load : GameLayers::GroundLoad);
        g->AddComponent<MeshCollider>()->SetMesh(mesh);
      }
      for (int c = 0; c < kCoinsPerSegment; ++c) {
        GameObject* coin = world.CreateChild(*seg, "Coin");
        coin->SetLayer(GameLayers::Coin);
        coin->transform.SetLocalPosition({static_cast<float>(c % 3 - 1) * 2.0f, 1, 10.0f + 15.0f * static_cast<float>(c)});
        auto* box = coin->AddComponent<BoxCollider>();
        box->isTrigger = true;
      }
      if (s >= live) seg->SetActive(false);
      physics.Prepare(*seg);
      segments.push_back(seg);
    }
    car = world.CreateObject("Car");
    car->SetLayer(GameLayers::Car);
    car->transform.SetPosition({0, 0.5f, 0});
    car->AddComponent<Rigidbody>()->isKinematic = true;
    car->AddComponent<BoxCollider>()->size = {2, 1, 4};
  }

  // One frame: scroll, step, probe.
  float Frame() {
    const Vec3 step{0, 0, -1.5f};
    if (parent) parent->transform.Translate(step);
    for (GameObject* seg : segments) {
      if (!parent) seg->transform.Translate(step);
      if (seg->transform.position().z < -300) {  // recycled ahead, coins shown again
        seg->transform.Translate({0, 0, kSegments * kSegmentLength});
        for (GameObject* c : seg->children())
          if (c->layer() == GameLayers::Coin) {
            c->SetActive(false);
            c->SetActive(true);
          }
      }
    }
    world.Tick(Physics::kFixedTimeStep);
    const uint32_t mask = LayerMask::GetMask({"Load", "GroundLoad"});
    const Vec3 wheels[] = {{-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, -1.5f}, {1, 0, -1.5f},
                           {0, 0, 0},     {-6, 0, 0},   {6, 0, 0},      {0, 0, 3}};
    Vec3 from[8];
    for (int i = 0; i < 8; ++i) from[i] = wheels[i] + Vec3(0, 5, 0);
    float sum = 0;
    RaycastHit hits[8];
    if (parent) {
      const uint32_t found = Physics::Raycasts(from, {0, -1, 0}, 8, 11, mask, hits);
      for (int i = 0; i < 8; ++i)
        if (found & (1u << i)) sum += hits[i].point.y;
    } else {
      for (int i = 0; i < 8; ++i)
        if (Physics::Raycast(from[i], {0, -1, 0}, 11, mask, hits[i])) sum += hits[i].point.y;
    }
    return sum;
  }
};

void BM_PhysicsRaceFrame(benchmark::State& state) {
  Road road(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (int i = 0; i < 3000; ++i) road.Frame();  // every segment recycled at least once
  const uint64_t news0 = gNews.load();
  const uint64_t engine0 = Physics::engineAllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(road.Frame());
    ++frames;
  }
  const double n = static_cast<double>(frames > 0 ? frames : 1);
  state.counters["news/frame"] = static_cast<double>(gNews.load() - news0) / n;
  state.counters["engine_allocs/frame"] = static_cast<double>(Physics::engineAllocationCount() - engine0) / n;
}
// 40 live segments (the stress case) and 2 (a race as it is played), in the
// road's frame (1) and in world space (0).
BENCHMARK(BM_PhysicsRaceFrame)
    ->ArgNames({"live", "frame"})
    ->Args({40, 1})
    ->Args({2, 1})
    ->Args({40, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dl
