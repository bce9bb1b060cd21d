/*
 * Builds a fixed scene in code, with no asset loading: mesh helpers fill vertex and index lists,
 * Place hangs each mesh on an object with a renderer, and RenderSmokeScene arranges the results.
 * Static pieces sit directly under one root, while the car carries its glass and smoke as children
 * so that they turn with it. Shape colours are stored in the vertices. Positions and sizes are
 * constants or follow from loop counters, so every build gives the same layout.
 */
#include "support/RenderSmokeScene.h"

#include "engine/mesh/Mesh.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace dl {
namespace {

// Appends four vertices of its own for each quad, so neighbouring faces share none and keep flat
// normals and hard edges. Corners must go round the outline in order, since the two triangles
// split it along corners 0 and 2.
void AddQuad(Mesh& m, const Vec3 (&c)[4], const Vec3& n, const Color& col) {
  // Taken before the pushes, so indices point at this quad's vertices: the second quad in a mesh
  // has base 4 and gets 4, 5, 6, 4, 6, 7.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (const Vec3& p : c) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(col);
  }
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t i : idx) m.indices.push_back(base + i);
}

// The position is relative to the parent. The mesh pointer is shared, so several objects can show
// one mesh, and a change to that mesh would show on them all.
GameObject* Place(World& w, GameObject* parent, const char* name, std::shared_ptr<Mesh> mesh, const Vec3& pos,
                  const char* material, const Color& tint = Color::White()) {
  GameObject* g = w.CreateChild(*parent, name);
  g->transform.SetLocalPosition(pos);
  g->AddComponent<SmokeMesh>()->mesh = std::move(mesh);
  auto* r = g->AddComponent<MeshRenderer>();
  r->material = material;
  r->color = tint;
  return g;
}

}  // namespace

const ComponentType& SmokeMesh::Type() const {
  static const ComponentType type = [] {
    ComponentType t;
    t.name = "SmokeMesh";
    return t;
  }();
  return type;
}

std::shared_ptr<Mesh> MakeSmokeBox(float sx, float sy, float sz, float r, float g, float b) {
  auto m = std::make_shared<Mesh>();
  const Color c(r, g, b);
  const float x = sx / 2, y = sy / 2, z = sz / 2;
  // Each face: corners wound so that cross(b - a, c - a) points outwards.
  AddQuad(*m, {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}, {0, 0, -1}, c);
  AddQuad(*m, {{x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z}}, {0, 0, 1}, c);
  AddQuad(*m, {{-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}}, {-1, 0, 0}, c);
  AddQuad(*m, {{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}, {1, 0, 0}, c);
  AddQuad(*m, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}, {0, 1, 0}, c);
  AddQuad(*m, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}}, {0, -1, 0}, c);
  // Runs after the last quad, since the bounds must cover all 24 vertices.
  m->RecomputeBounds();
  return m;
}

std::shared_ptr<Mesh> MakeSmokeGround(float size, int cells) {
  auto m = std::make_shared<Mesh>();
  // Centres the grid on the origin: size 400 with 40 cells gives 10-unit steps starting at -200.
  // cells must be positive, or the mesh stays empty.
  const float step = size / static_cast<float>(cells), o = -size / 2;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float x0 = o + step * static_cast<float>(i), z0 = o + step * static_cast<float>(j);
      const bool odd = (i + j) % 2 != 0;
      const Color c = odd ? Color(0.78f, 0.62f, 0.42f) : Color(0.72f, 0.56f, 0.38f);  // sand
      AddQuad(*m, {{x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0 + step}, {x0 + step, 0, z0}}, {0, 1, 0}, c);
    }
  m->RecomputeBounds();
  return m;
}

GameObject* RenderSmokeScene(World& w) {
  // Callers get this object back, and everything below is created under it.
  GameObject* root = w.CreateObject("Render Smoke");

  GameObject* camObj = w.CreateChild(*root, "Main Camera");
  // The race view: behind and above the car.
  camObj->transform.SetLocalPosition({0, 20, -25});
  // Looking 30 degrees down from y 20, the centre of the view meets the ground near z = -25 + 20 /
  // tan 30 = 9.6, just past the car.
  camObj->transform.SetLocalEulerAngles({30, 0, 0});
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 80;
  cam->skyTop = {0.30f, 0.20f, 0.52f};
  cam->skyHorizon = {1.0f, 0.62f, 0.38f};

  auto* rs = w.CreateChild(*root, "Render Settings")->AddComponent<RenderSettings>();
  rs->sunDirection = {0.45f, -0.6f, 0.65f};
  rs->sunColor = {1.0f, 0.82f, 0.62f};
  rs->ambientColor = {0.42f, 0.36f, 0.52f};
  rs->fogStart = 30;
  rs->fogEnd = 150;

  // The heights are layered to keep visible surfaces from coinciding: sand at -0.05, the road's
  // top at 0.05, the lines' tops at 0.07.
  Place(w, root, "Ground", MakeSmokeGround(400, 40), {0, -0.05f, 60}, "ground");
  Place(w, root, "Road", MakeSmokeBox(8, 0.1f, 400, 0.22f, 0.22f, 0.25f), {0, 0, 60}, "road");
  auto line = MakeSmokeBox(0.25f, 0.12f, 400, 0.95f, 0.95f, 0.95f);
  Place(w, root, "Edge L", line, {-3.7f, 0.01f, 60}, "line");
  Place(w, root, "Edge R", line, {3.7f, 0.01f, 60}, "line");
  auto dash = MakeSmokeBox(0.2f, 0.12f, 2.0f, 1.0f, 0.8f, 0.2f);
  // Dashes 2 long every 6 units leave gaps of 4, from z -10 to 224.
  for (int i = 0; i < 40; ++i) Place(w, root, "Dash", dash, {0, 0.01f, -10.0f + 6.0f * static_cast<float>(i)}, "line");

  // Blocks on both sides: teal and amber, tinted through their material like the "bg_" scenery.
  for (int i = 0; i < 24; ++i) {
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    // Steps through five heights from 4 to 14: i = 0, 1, 2, 3, 4 gives 4, 9, 14, 6.5, 11.5.
    const float height = 4.0f + static_cast<float>((i * 7) % 5) * 2.5f;
    const bool teal = (i / 2) % 2 == 0;
    auto box = MakeSmokeBox(5, height, 5, teal ? 0.18f : 0.95f, teal ? 0.65f : 0.62f, teal ? 0.66f : 0.2f);
    // Half the height as y stands each block on y 0. Integer i / 2 puts both sides of a pair at
    // the same z, and pairs are 9 apart.
    Place(w, root, "Block", box, {side * 10.0f, height / 2, -4.0f + 9.0f * static_cast<float>(i / 2)}, "bg_A");
  }

  // Behind the camera: culled, never drawn.
  Place(w, root, "Passed Block", MakeSmokeBox(5, 8, 5, 0.9f, 0.9f, 0.9f), {10, 4, -60}, "bg_A");

  GameObject* car = Place(w, root, "Car", MakeSmokeBox(2.0f, 0.8f, 4.0f, 0.95f, 0.15f, 0.2f), {0, 0.6f, 0}, "car");
  car->transform.SetLocalEulerAngles({0, 8, 0});
  // Local to the car: the glass's underside, 0.7 - 0.3 = 0.4, meets the top of the 0.8-high body.
  Place(w, car, "Glass", MakeSmokeBox(1.6f, 0.6f, 1.8f, 0.1f, 0.12f, 0.18f), {0, 0.7f, -0.2f}, "glass");

  GameObject* smokeObj = w.CreateChild(*car, "drift_eff");
  smokeObj->transform.SetLocalPosition({0, -0.2f, -2.2f});
  smokeObj->transform.SetLocalEulerAngles({-20, 180, 0});  // out of the back, a little upwards
  auto* smoke = smokeObj->AddComponent<ParticleSystem>();
  smoke->rate = 60;
  smoke->lifetime = 1.2f;
  smoke->speed = 4;
  smoke->spread = 20;
  smoke->gravity = -1.5f;
  smoke->startSize = 0.8f;
  smoke->endSize = 2.8f;
  smoke->startColor = {0.92f, 0.92f, 0.95f, 0.8f};
  smoke->endColor = {0.8f, 0.8f, 0.85f, 0.0f};
  // Above the steady load of about 60 * 1.2 = 72 live particles, so the cap doesn't thin the
  // smoke.
  smoke->maxParticles = 200;
  smoke->Play();

  GameObject* sparkObj = w.CreateChild(*root, "OpenEff");
  sparkObj->transform.SetLocalPosition({-2.5f, 1.5f, 6});
  sparkObj->transform.SetLocalEulerAngles({-90, 0, 0});  // up
  auto* spark = sparkObj->AddComponent<ParticleSystem>();
  spark->rate = 0;
  // With a rate of 0, all sparks come from this burst, well within the cap of 80.
  spark->burst = 40;
  spark->duration = 0.6f;
  spark->lifetime = 0.9f;
  spark->speed = 6;
  spark->spread = 50;
  spark->gravity = 9;
  spark->startSize = 0.5f;
  spark->endSize = 0.15f;
  spark->startColor = {1.0f, 0.85f, 0.3f, 1.0f};
  spark->endColor = {1.0f, 0.5f, 0.1f, 0.0f};
  spark->additive = true;
  spark->maxParticles = 80;
  spark->Play();
  return root;
}

}  // namespace dl
