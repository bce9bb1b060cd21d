// The renderer's logic that needs no display (material instances, camera
// choice, particle pools, world bounds, the PNG encoder) and, when a display
// is there, real frames of the smoke scene read back from the window.
//
// [SECTION] Materials
// [SECTION] Camera
// [SECTION] Particles
// [SECTION] PNG
// [SECTION] On a display
#include <epoxy/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "engine/mesh/Mesh.h"
#include "engine/os/Display.h"
#include "engine/os/Input.h"
#include "engine/os/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/InputSystem.h"
#include "support/RenderSmokeScene.h"
#include "support/TempDir.h"

namespace dl {
namespace {

// =============================================================================
// [SECTION] Materials
// =============================================================================

TEST(MeshRendererMaterial, InstanceIsNamedAfterTheSharedMaterialAndCarriesItsColour) {
  World w;
  auto* r = w.CreateObject("Block")->AddComponent<MeshRenderer>();
  r->material = "bg_B";
  r->color = {0.5f, 0.25f, 1.0f, 1.0f};
  EXPECT_FALSE(r->hasMaterialInstance());
  // Both fields are set before this call because the instance takes its name and colour from them
  // when it is made. The reference stays bound to that one instance, so the later write to m.color
  // shows through drawColor() while the shared name stays "bg_B".
  Material& m = r->materialInstance();
  EXPECT_EQ(m.name, "bg_B (Instance)");
  EXPECT_EQ(m.color, Color(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(&r->materialInstance(), &m);  // made once
  EXPECT_EQ(r->sharedMaterialName(), "bg_B");

  m.color = Color::Black();  // the background fade tints the instance
  EXPECT_EQ(r->drawColor(), Color::Black());
  EXPECT_EQ(r->sharedMaterialName(), "bg_B");
}

TEST(MeshRendererMaterial, CopiesLookLikeTheirSourceButTintTheirOwnInstance) {
  World w;
  GameObject* src = w.CreateObject("Segment");
  auto* r = src->AddComponent<MeshRenderer>();
  r->material = "bg_A";
  r->materialInstance().color = {0.2f, 0.3f, 0.4f, 1.0f};
  // The copy is taken after the source has been tinted, so it has to carry the tinted colour and
  // not the plain material's. Writing white through the copy afterwards must leave the source's
  // colour alone, which fails if the two share one instance.
  GameObject* copy = w.Instantiate(*src);
  auto* rc = copy->GetComponent<MeshRenderer>();
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->drawColor(), Color(0.2f, 0.3f, 0.4f, 1.0f));
  rc->materialInstance().color = Color::White();
  // The suffix appears once: the copy's instance is named after the shared material "bg_A", not
  // after the source's instance, which would give a doubled "(Instance)".
  EXPECT_EQ(rc->materialInstance().name, "bg_A (Instance)");
  EXPECT_EQ(r->drawColor(), Color(0.2f, 0.3f, 0.4f, 1.0f));
}

TEST(MeshRendererBounds, WorldBoxFollowsTheTransformAndTheMesh) {
  World w;
  GameObject* g = w.CreateObject("Box");
  auto* r = g->AddComponent<MeshRenderer>();
  g->transform.SetPosition({10, 0, 0});
  // No mesh yet: a point at the object.
  EXPECT_EQ(r->bounds().min, Vec3(10, 0, 0));
  EXPECT_EQ(r->bounds().max, Vec3(10, 0, 0));
  EXPECT_EQ(r->mesh(), nullptr);

  g->AddComponent<SmokeMesh>()->mesh = MakeSmokeBox(2, 4, 6, 1, 1, 1);
  EXPECT_NE(r->mesh(), nullptr);
  // The 2 x 4 x 6 box is centred on its object, so at x = 10 it spans 9 to 11, and in y it spans
  // -2 to 2. The quarter turn below then makes the 6 the x size and the 2 the z size.
  EXPECT_NEAR(r->bounds().min.x, 9, 1e-5f);
  EXPECT_NEAR(r->bounds().max.y, 2, 1e-5f);
  g->transform.SetEulerAngles({0, 90, 0});  // a quarter turn swaps x and z
  EXPECT_NEAR(r->bounds().size().x, 6, 1e-4f);
  EXPECT_NEAR(r->bounds().size().z, 2, 1e-4f);
  // One negative scale factor turns the winding of every triangle around, and a renderer that
  // culls back faces has to know that.
  g->transform.SetLocalScale({-1, 1, 1});
  EXPECT_TRUE(r->mirrored());
}

TEST(MeshRendererLive, OnlyActiveEnabledRenderersAreDrawn) {
  World w;
  // The live list is static and so shared by all worlds; the test compares against the count at
  // its start instead of assuming zero.
  const size_t before = MeshRenderer::live().size();
  GameObject* g = w.CreateObject("A");
  auto* r = g->AddComponent<MeshRenderer>();
  EXPECT_EQ(MeshRenderer::live().size(), before + 1);
  g->SetActive(false);
  EXPECT_EQ(MeshRenderer::live().size(), before);
  g->SetActive(true);
  r->SetEnabled(false);
  EXPECT_EQ(MeshRenderer::live().size(), before);
  // Enabled again before the object is destroyed, so that Destroy itself has to take the renderer
  // off the list.
  r->SetEnabled(true);
  w.Destroy(g);
  EXPECT_EQ(MeshRenderer::live().size(), before);
  // Templates never draw.
  w.CreateObject("Template", &w.templateStore())->AddComponent<MeshRenderer>();
  EXPECT_EQ(MeshRenderer::live().size(), before);
}

// =============================================================================
// [SECTION] Camera
// =============================================================================

TEST(CameraMain, PrefersTheLiveMainCameraElseTheFirstLiveOne) {
  World w;
  EXPECT_EQ(Camera::main(), nullptr);
  auto* other = w.CreateObject("Overlay Cam")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), other);
  // This camera is created second and differs from the first in its object's name, so winning here
  // shows that creation order does not decide while a main camera is live.
  GameObject* mainObj = w.CreateObject("Main Camera");
  auto* mainCam = mainObj->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), mainCam);
  mainObj->SetActive(false);
  EXPECT_EQ(Camera::main(), other);
  mainObj->SetActive(true);
  // With the other camera disabled, destroying the main one leaves no live camera at all, and
  // main() must give null instead of a stale pointer.
  other->SetEnabled(false);
  EXPECT_EQ(Camera::main(), mainCam);
  w.Destroy(mainObj);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(CameraMain, ProjectsWhatIsAheadIntoTheView) {
  World w;
  auto* cam = w.CreateObject("Main Camera")->AddComponent<Camera>();
  cam->transform().SetPosition({0, 0, -10});
  cam->transform().SetEulerAngles({0, 90, 0});  // looking along +x
  // The product applies right to left: world to view, then view to clip space. The point ahead is
  // 20 units along +x from the camera at z = -10. A point behind the camera gets a negative w, so
  // the test checks its sign and does not divide by it.
  const Mat4 vp = cam->projectionMatrix(9.0f / 16.0f) * cam->viewMatrix();
  const Vec4 ahead = vp * Vec4(20, 0, -10, 1);
  const Vec4 behind = vp * Vec4(-20, 0, -10, 1);
  const Vec4 rightSide = vp * Vec4(20, 0, -15, 1);  // yaw 90: the camera's right is -z
  EXPECT_GT(ahead.w, 0);
  EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-5f);
  EXPECT_LT(behind.w, 0);
  EXPECT_GT(rightSide.x / rightSide.w, 0);
  // The solid-colour mode fogs to its background colour.
  cam->clearFlags = CameraClearFlags::SolidColor;
  // Comparing addresses shows that distanceColor() returns the background field itself, not a
  // copy, so a later change to the field is seen through it.
  EXPECT_EQ(&cam->distanceColor(), &cam->backgroundColor);
}

TEST(RenderSettingsCurrent, FirstLiveSettingsElseDefaults) {
  World w;
  const float defaultEnd = RenderSettings::current().fogEnd;
  auto* rs = w.CreateObject("Look")->AddComponent<RenderSettings>();
  rs->fogEnd = 999;
  EXPECT_EQ(RenderSettings::current().fogEnd, 999);
  rs->SetEnabled(false);
  EXPECT_EQ(RenderSettings::current().fogEnd, defaultEnd);
}

// =============================================================================
// [SECTION] Particles
// =============================================================================

struct SimulationOn {
  // The switch is static, so a change would leak into later tests. The initialiser saves the old
  // value before the body sets the new one, and the destructor puts it back even when a failed
  // ASSERT leaves the test early.
  explicit SimulationOn(bool on) : was(ParticleSystem::simulation()) { ParticleSystem::SetSimulation(on); }
  ~SimulationOn() { ParticleSystem::SetSimulation(was); }
  bool was;
};

ParticleSystem* MakeEmitter(World& w) {
  GameObject* g = w.CreateObject("fx");
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->Stop();  // playOnAwake started it with the defaults
  return ps;
}

TEST(ParticleSystemSim, PoolNeverGrowsPastMaxParticles) {
  SimulationOn sim(true);
  World w;
  ParticleSystem* ps = MakeEmitter(w);
  ps->maxParticles = 10;
  ps->rate = 1000;
  ps->burst = 50;
  ps->lifetime = 5;
  ps->Play();
  EXPECT_EQ(ps->poolSize(), 10);
  for (int i = 0; i < 20; ++i) {
    // Each step asks for about 17 particles (1000 / 60) on top of the burst of 50, and the twenty
    // steps last a third of a second, well inside the 5 s lifetime. Nothing dies, so the count can
    // stay at 10 only because the full pool refuses new particles.
    ps->Simulate(1.0f / 60);
    ASSERT_LE(ps->particleCount(), 10);
  }
  EXPECT_EQ(ps->particleCount(), 10);
  ps->maxParticles = 100000;  // clamped
  ps->Play();
  EXPECT_EQ(ps->poolSize(), ParticleSystem::kMaxPerSystem);
}

TEST(ParticleSystemSim, ParticlesFlyAlongForwardAndDieAtTheirLifetime) {
  SimulationOn sim(true);
  World w;
  ParticleSystem* ps = MakeEmitter(w);
  ps->transform().SetPosition({1, 2, 3});
  ps->transform().SetEulerAngles({0, 90, 0});  // forward is +x
  ps->loop = false;
  // No rate, no spread and a single burst give five particles with the same age and path, so one
  // exact position serves for all of them.
  ps->rate = 0;
  ps->burst = 5;
  ps->duration = 0.1f;
  ps->spread = 0;
  ps->speed = 2;
  ps->lifetime = 0.5f;
  ps->Play();
  ps->Simulate(0.1f);  // the burst is born this step
  ASSERT_EQ(ps->particleCount(), 5);
  // Particles do not move in the step that bears them: after this step x is 1 + 2 * 0.25 = 1.5.
  // Counting the first 0.1 s as flight would give 1.7.
  ps->Simulate(0.25f);
  for (int i = 0; i < ps->particleCount(); ++i) {
    const auto& p = ps->particles()[i];
    EXPECT_NEAR(p.position.x, 1 + 2 * 0.25f, 1e-4f);
    EXPECT_NEAR(p.position.y, 2, 1e-4f);
    EXPECT_NEAR(p.position.z, 3, 1e-4f);
  }
  EXPECT_FALSE(ps->isEmitting());  // one cycle only
  EXPECT_TRUE(ps->isPlaying());    // its particles still live
  // The age goes from 0.25 to 0.45 s here, still under the 0.5 s lifetime; the next 0.06 s brings
  // it to 0.51 and the particles die. With emission already over, the last death also ends
  // isPlaying().
  ps->Simulate(0.2f);
  EXPECT_EQ(ps->particleCount(), 5);  // 0.45 s old
  ps->Simulate(0.06f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystemSim, RateGravityAndLoopingBursts) {
  SimulationOn sim(true);
  World w;
  ParticleSystem* ps = MakeEmitter(w);
  ps->transform().SetEulerAngles({-90, 0, 0});  // forward is up
  ps->rate = 100;
  ps->burst = 0;
  ps->duration = 1;
  ps->spread = 0;
  ps->speed = 0;
  ps->gravity = 10;
  ps->lifetime = 10;
  ps->maxParticles = 1000;
  ps->Play();
  for (int i = 0; i < 50; ++i) ps->Simulate(0.01f);
  EXPECT_NEAR(ps->particleCount(), 50, 1);  // 100 per second for half a second
  float lowest = 0;
  for (int i = 0; i < ps->particleCount(); ++i) lowest = std::min(lowest, ps->particles()[i].position.y);
  EXPECT_LT(lowest, -1.0f);  // the oldest fell about g t^2 / 2 = 1.25

  // The particles of the first half live for 10 s, so without clearing them they would be counted
  // together with the burst of 7.
  ps->Clear();
  ps->rate = 0;
  ps->burst = 7;
  ps->loop = true;
  ps->duration = 0.5f;
  ps->Play();
  ps->Simulate(0.01f);
  EXPECT_EQ(ps->particleCount(), 7);
  // Time reaches 0.01 + 0.55 = 0.56 s, past the cycle's end at 0.5 but short of the next at 1.0,
  // so exactly one more burst joins the first: 7 + 7 = 14.
  for (int i = 0; i < 55; ++i) ps->Simulate(0.01f);  // past one cycle: the burst comes again
  EXPECT_EQ(ps->particleCount(), 14);
  ps->Stop();
  // This step would carry a running emitter from 0.56 to 1.16 s, over the cycle's end at 1.0, so
  // an unchanged count shows that Stop() really prevents the next burst.
  ps->Simulate(0.6f);
  EXPECT_EQ(ps->particleCount(), 14);  // stopping emits no more but keeps the living
  ps->gameObject().SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);  // hiding the effect hides its particles
}

TEST(ParticleSystemSim, WithoutARendererPlayStopAndIsPlayingStillBehave) {
  SimulationOn sim(false);
  World w;
  GameObject* g = w.CreateObject("drift_eff");
  auto* ps = g->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake
  ps->loop = false;
  ps->duration = 0.5f;
  ps->burst = 10;
  ps->Play();
  // Twenty ticks of 0.02 s make 0.4 s, inside the 0.5 s duration; the second twenty reach 0.8 s,
  // past it. The clock of the cycle must therefore run even though no particle is simulated.
  for (int i = 0; i < 20; ++i) w.Tick(0.02f);
  EXPECT_EQ(ps->particleCount(), 0);  // nothing simulated
  EXPECT_TRUE(ps->isPlaying());
  for (int i = 0; i < 20; ++i) w.Tick(0.02f);
  EXPECT_FALSE(ps->isPlaying());  // its one cycle is over
  ps->loop = true;
  ps->Play();
  w.Tick(2.0f);
  EXPECT_TRUE(ps->isPlaying());
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
}

// =============================================================================
// [SECTION] PNG
// =============================================================================

uint32_t U32(const uint8_t* p) {
  // PNG stores its integers with the high byte first. Each byte is widened to uint32_t before
  // shifting, because a plain uint8_t promotes to int and a byte of 128 or more shifted by 24
  // would not fit in one.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits a PNG into chunks, checking the signature and every CRC.
::testing::AssertionResult ReadChunks(const std::vector<uint8_t>& png, std::vector<Chunk>& out) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), kSig, 8) != 0) return ::testing::AssertionFailure() << "signature";
  size_t at = 8;
  // A chunk takes at least 12 bytes: length, type and CRC of four each, with the data between type
  // and CRC. The condition keeps the read of the length in bounds; the check after it does the
  // same for the data and the CRC.
  while (at + 12 <= png.size()) {
    const uint32_t len = U32(&png[at]);
    if (at + 12 + len > png.size()) return ::testing::AssertionFailure() << "chunk runs past the end";
    const uint32_t crc = U32(&png[at + 8 + len]);
    // The CRC covers the type and the data but not the length field, so it starts at offset 4 and
    // runs for 4 + len bytes.
    if (crc32(0, &png[at + 4], 4 + len) != crc) return ::testing::AssertionFailure() << "bad CRC";
    out.push_back({std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
                   std::vector<uint8_t>(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + len))});
    at += 12 + len;
  }
  // The loop stops once fewer than 12 bytes remain; any remainder is too short to be a chunk, so a
  // well-formed file ends exactly here.
  if (at != png.size()) return ::testing::AssertionFailure() << "trailing bytes";
  return ::testing::AssertionSuccess();
}

TEST(PngEncoder, RoundTripsHeaderChunksAndPixels) {
  for (int channels : {3, 4}) {
    // Width and height differ so that swapping them in the header or in the row arithmetic shows
    // up.
    const int wpx = 5, hpx = 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(wpx * hpx * channels));
    // The factor 37 is odd, so the values do not repeat within 256 bytes and the image's 45 or 60
    // bytes are all different. A shifted row or swapped channels cannot match by chance. For
    // example, i = 7 gives 270, stored as 14.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(pixels.data(), wpx, hpx, channels, png, error)) << error;
    std::vector<Chunk> chunks;
    ASSERT_TRUE(ReadChunks(png, chunks));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(U32(&chunks[0].data[0]), 5u);
    EXPECT_EQ(U32(&chunks[0].data[4]), 3u);
    EXPECT_EQ(chunks[0].data[8], 8);                       // bit depth
    EXPECT_EQ(chunks[0].data[9], channels == 4 ? 6 : 2);   // colour type
    // The image data inflates to rows of (filter 0, pixels) — zlib checks the Adler-32.
    std::vector<uint8_t> raw(static_cast<size_t>(hpx * (1 + wpx * channels)));
    // uncompress() reads this as the room available and writes back the size it produced. The
    // buffer holds 3 * (1 + 15) = 48 bytes for three channels and 63 for four; longer data would
    // return an error instead of Z_OK, and shorter data fails the size check.
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, chunks[1].data.data(), static_cast<uLong>(chunks[1].data.size())), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < hpx; ++y) {
      const uint8_t* row = &raw[static_cast<size_t>(y * (1 + wpx * channels))];
      EXPECT_EQ(row[0], 0);
      EXPECT_EQ(std::memcmp(row + 1, &pixels[static_cast<size_t>(y * wpx * channels)], static_cast<size_t>(wpx * channels)), 0);
    }
  }
}

TEST(PngEncoder, RefusesBadImages) {
  const uint8_t px[12] = {};
  std::vector<uint8_t> png;
  std::string error;
  // In turn: no pixels, zero width, negative height, an unsupported channel count, and a size of
  // 40,000,000,000 bytes, which overflows 32-bit arithmetic. The buffer has just 12 bytes, so the
  // last case must be refused before any pixel is read.
  struct Case { const uint8_t* p; int w, h, c; } cases[] = {
      {nullptr, 1, 1, 3}, {px, 0, 1, 3}, {px, 1, -1, 3}, {px, 1, 1, 2}, {px, 100000, 100000, 4}};
  for (const Case& c : cases) {
    EXPECT_FALSE(EncodePng(c.p, c.w, c.h, c.c, png, error)) << c.w << "x" << c.h << "x" << c.c;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ScreenshotCapture, HeadlessRunWritesNothingAndSaysSo) {
  const test::TempDir tmp;
  const std::string path = (tmp.path() / "shot.png").string();
  EXPECT_FALSE(Screenshot::Capture(path, 4, 4));
  EXPECT_FALSE(std::ifstream(path).good());
}

// =============================================================================
// [SECTION] On a display
// =============================================================================

class RenderOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    WindowConfig cfg;
    cfg.maxFps = 0;
    ASSERT_TRUE(window.Open(cfg)) << "a display is there but no GL ES 3.0 window opens";
    // The window comes first because the renderer needs its GL context.
    renderer = std::make_unique<Renderer>();
    ASSERT_TRUE(renderer->ok());
    world.AddSystem(renderer.get());
    RenderSmokeScene(world);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp skipped or failed, when there may be no renderer.
    // Otherwise the world lets go of it first, so no dangling pointer stays registered, and it is
    // destroyed before the window closes because its GL objects need the context.
    if (renderer) world.RemoveSystem(renderer.get());
    renderer.reset();
    window.Close();
    Input::Reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window.PollEvents();
      world.Tick(1.0f / 60);
      // The last frame is left unswapped so that it can still be read back: the contents of the
      // back buffer are undefined after a swap.
      if (i + 1 < n) window.Swap();
    }
  }
  std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(Screenshot::ReadPixels(window.widthPx(), window.heightPx(), rgb));
    return rgb;
  }
  Vec3 At(const std::vector<uint8_t>& rgb, int x, int y) {  // y from the top
    // Pixels are packed as three bytes each, row after row. In a 540-wide window, (270, 2) lies at
    // (2 * 540 + 270) * 3 = 4050.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(window.widthPx()) + static_cast<size_t>(x)) * 3;
    return Vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
  }

  World world;
  // Declared after the world it refers to, so it is destroyed before it.
  InputSystem input{world};
  Window window;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderOnDisplay, SmokeSceneScreenshotHasTheWindowSizeAndAPicture) {
  Frames(30);
  const test::TempDir tmp;
  const std::string path = (tmp.path() / "smoke.png").string();
  ASSERT_TRUE(Screenshot::Capture(path));
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Chunk> chunks;
  ASSERT_TRUE(ReadChunks(png, chunks));
  EXPECT_EQ(U32(&chunks[0].data[0]), static_cast<uint32_t>(window.widthPx()));
  EXPECT_EQ(U32(&chunks[0].data[4]), static_cast<uint32_t>(window.heightPx()));
  EXPECT_EQ(window.widthPx(), 540);
  EXPECT_EQ(window.heightPx(), 960);

  const std::vector<uint8_t> rgb = Pixels();
  std::set<uint32_t> colours;
  // Looks at every 97th pixel, about 5,300 of the 518,400. As 97 does not divide the width of 540,
  // the samples move across the columns from row to row. Over 50 different colours rule out a flat
  // clear.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 97) colours.insert(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(renderer->stats().meshesDrawn, 10);
  EXPECT_GT(renderer->stats().meshesCulled, 0);  // blocks behind the camera
  EXPECT_GT(renderer->stats().particles, 0);
  // The sky between the blocks: more violet at the top, warmer towards the horizon.
  const Vec3 top = At(rgb, 270, 2), low = At(rgb, 270, 150);
  EXPECT_GT(top.b - top.r, low.b - low.r + 0.05f);
}

TEST_F(RenderOnDisplay, TintsAndClearModesShowOnTheNextFrame) {
  Frames(2);
  const std::vector<uint8_t> before = Pixels();
  int tinted = 0;
  for (MeshRenderer* r : MeshRenderer::live())
    if (r->sharedMaterialName() == "bg_A") {
      r->materialInstance().color = Color::Black();
      ++tinted;
    }
  ASSERT_GT(tinted, 0);
  Frames(1);
  const std::vector<uint8_t> dark = Pixels();
  size_t darker = 0;
  // The bytes are summed as int, so nothing wraps. A pixel counts as darker when its three
  // channels together lose more than 30 levels, which leaves out slight changes between frames.
  // The test wants over a fiftieth of the picture, 10,368 pixels at 540 x 960.
  for (size_t i = 0; i < before.size(); i += 3)
    if (dark[i] + dark[i + 1] + dark[i + 2] + 30 < before[i] + before[i + 1] + before[i + 2]) ++darker;
  EXPECT_GT(darker, before.size() / 3 / 50);  // the blocks went dark at once

  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.0f, 1.0f, 0.0f, 1.0f};
  Frames(1);
  const std::vector<uint8_t> solid = Pixels();
  const Vec3 corner = At(solid, 3, 3);
  EXPECT_NEAR(corner.x, 0.0f, 0.01f);
  EXPECT_NEAR(corner.y, 1.0f, 0.01f);
}

TEST_F(RenderOnDisplay, OverlaysDrawLastWithTheDocumentedState) {
  struct Probe : RenderOverlay {
    int calls = 0, w = 0, h = 0;
    // Each starting value is the opposite of what the test expects, or -1, so a probe that is
    // never called cannot pass.
    bool depthTest = true, cull = true, blend = false;
    GLint program = -1, vao = -1;
    void DrawOverlay(int widthPx, int heightPx) override {
      ++calls;
      w = widthPx;
      h = heightPx;
      depthTest = glIsEnabled(GL_DEPTH_TEST);
      cull = glIsEnabled(GL_CULL_FACE);
      blend = glIsEnabled(GL_BLEND);
      glGetIntegerv(GL_CURRENT_PROGRAM, &program);
      glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
      glEnable(GL_DEPTH_TEST);  // an overlay may leave anything behind
      glEnable(GL_CULL_FACE);
    }
  } probe;
  renderer->AddOverlay(&probe);
  renderer->AddOverlay(&probe);  // once only
  // The probe keeps what its last call saw, and by the second frame its first call has left depth
  // test and culling on. The checks therefore need the renderer to set the state anew each frame.
  // A double registration would show as four calls instead of two.
  Frames(2);
  EXPECT_EQ(probe.calls, 2);
  EXPECT_EQ(probe.w, 540);
  EXPECT_EQ(probe.h, 960);
  EXPECT_FALSE(probe.depthTest);
  EXPECT_FALSE(probe.cull);
  EXPECT_TRUE(probe.blend);
  EXPECT_EQ(probe.program, 0);
  EXPECT_EQ(probe.vao, 0);
  // The probe lives on this test's stack, so the renderer must drop its pointer before the
  // function returns.
  renderer->RemoveOverlay(&probe);
  Frames(1);
  EXPECT_EQ(probe.calls, 2);
}

// The GPU copies are kept per mesh address: a new mesh made where a freed one
// lived (same address, same version) must be sent again, not drawn as the old.
TEST_F(RenderOnDisplay, ANewMeshAtAFreedMeshsAddressIsUploadedAgain) {
  SmokeMesh* carMesh = nullptr;
  for (MeshRenderer* r : MeshRenderer::live())
    if (r->gameObject().name() == "Car") carMesh = r->gameObject().GetComponent<SmokeMesh>();
  ASSERT_NE(carMesh, nullptr);
  auto redPixels = [&] {
    const std::vector<uint8_t> rgb = Pixels();
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (rgb[i] > 150 && rgb[i + 1] < 80 && rgb[i + 2] < 80) ++n;
    return n;
  };
  Frames(2);
  // Taken after two frames, when the visible meshes have already been sent, so the replaced car
  // mesh alone accounts for the one extra upload expected below.
  const int uploads = renderer->stats().meshUploads;
  const size_t redBefore = redPixels();
  ASSERT_GT(redBefore, 200u);  // the red car box

  // Free the car's mesh and make a blue one in its place.
  Mesh* at = carMesh->mesh.get();
  // Built while the old mesh is alive, so it has an address of its own; its contents are then
  // copied into the old storage. Destroying and constructing in place leaves the shared_ptr owning
  // a live object, which it will still free exactly once.
  const std::shared_ptr<Mesh> blue = MakeSmokeBox(2.0f, 0.8f, 4.0f, 0.1f, 0.2f, 0.95f);
  std::destroy_at(at);
  std::construct_at(at, *blue);
  // A precondition of the test: if the new mesh carried another version, the version alone could
  // reveal the change and the reused address would prove nothing.
  ASSERT_EQ(at->version, 0u);
  Frames(1);
  EXPECT_EQ(renderer->stats().meshUploads, uploads + 1);
  EXPECT_LT(redPixels(), redBefore / 10);
}

// An overlay that paints the whole screen hides the 3D picture and the
// overlays before it: none of them is drawn while it says so.
TEST_F(RenderOnDisplay, AnOverlayOverTheWholeScreenLeavesWhatIsUnderItUndrawn) {
  struct Paint : RenderOverlay {
    bool covers = false;
    int calls = 0;
    bool CoversScreen(int, int) override { return covers; }
    void DrawOverlay(int, int) override {
      ++calls;
      if (!covers) return;
      glClearColor(0, 1, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  } below, cover;
  cover.covers = true;
  renderer->AddOverlay(&below);
  renderer->AddOverlay(&cover);
  Frames(2);
  EXPECT_EQ(renderer->stats().meshesDrawn, 0);
  EXPECT_EQ(below.calls, 0);
  EXPECT_EQ(cover.calls, 2);
  const std::vector<uint8_t> rgb = Pixels();
  const Vec3 mid = At(rgb, 270, 480);
  EXPECT_NEAR(mid.y, 1.0f, 0.01f);
  EXPECT_GT(renderer->gpuMeshCount(), 0u);  // the meshes in view still go to the GPU, ready for when it goes

  cover.covers = false;
  Frames(1);
  EXPECT_GT(renderer->stats().meshesDrawn, 10);
  EXPECT_EQ(below.calls, 1);
  renderer->RemoveOverlay(&cover);
  renderer->RemoveOverlay(&below);
}

// A GPU copy no live renderer has shown for a while is freed, and sent again
// when its mesh is shown once more.
TEST_F(RenderOnDisplay, GpuCopiesOfMeshesNoLongerShownAreFreedAfterAWhile) {
  GameObject* car = nullptr;
  for (MeshRenderer* r : MeshRenderer::live())
    if (r->gameObject().name() == "Car") car = &r->gameObject();
  ASSERT_NE(car, nullptr);
  Frames(2);
  const size_t held = renderer->gpuMeshCount(), shown = MeshRenderer::live().size();
  car->SetActive(false);  // the car and its wheels, each with a mesh of its own
  const size_t hidden = shown - MeshRenderer::live().size();
  ASSERT_GT(hidden, 0u);
  Frames(static_cast<int>(Renderer::kKeepUnusedFrames / 2));
  EXPECT_EQ(renderer->gpuMeshCount(), held);  // not at once: a segment may come back
  Frames(static_cast<int>(Renderer::kKeepUnusedFrames + Renderer::kSweepEveryFrames));
  EXPECT_EQ(renderer->gpuMeshCount(), held - hidden);

  const int uploads = renderer->stats().meshUploads;
  car->SetActive(true);
  Frames(1);
  EXPECT_EQ(renderer->stats().meshUploads, uploads + static_cast<int>(hidden));
  EXPECT_EQ(renderer->gpuMeshCount(), held);
}

// A bare world on the window: a camera at the origin looking along +z over
// a solid black clear, and boxes placed by the test.
class RenderSceneOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    WindowConfig cfg;
    cfg.maxFps = 0;
    ASSERT_TRUE(window.Open(cfg));
    renderer = std::make_unique<Renderer>();
    ASSERT_TRUE(renderer->ok());
    world.AddSystem(renderer.get());
    GameObject* c = world.CreateObject("Main Camera");
    // The eye sits at height 5 and, left unturned, looks along +z. Boxes centred at y = 5 are
    // straight ahead, and the fog test below relies on this height to tell which boxes rise above
    // the eye.
    c->transform.SetPosition({0, 5, 0});
    cam = c->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::Black();
  }
  void TearDown() override {
    if (renderer) world.RemoveSystem(renderer.get());
    renderer.reset();
    window.Close();
    // Anti-aliasing and render scale are static settings, so one test's choice would otherwise
    // carry over into the next.
    Display::Reset();
  }
  GameObject* Box(Vec3 at, Vec3 size, Vec3 euler = {}) {
    GameObject* g = world.CreateObject("Box");
    g->transform.SetPosition(at);
    g->transform.SetEulerAngles(euler);
    g->AddComponent<SmokeMesh>()->mesh = MakeSmokeBox(size.x, size.y, size.z, 0.9f, 0.9f, 0.9f);
    g->AddComponent<MeshRenderer>();
    return g;
  }
  void Frame() {
    window.PollEvents();
    world.Tick(1.0f / 60);
  }
  World world;
  Window window;
  std::unique_ptr<Renderer> renderer;
  Camera* cam = nullptr;
};

// A tilted bright square on black: multisampled, its edges hold pixels
// between the two colours; single-sampled at full scale, none.
TEST_F(RenderSceneOnDisplay, AntiAliasingBlendsEdgesAtAnyScaleAndOffLeavesThemHard) {
  // The 20 degree roll makes all four edges cross the pixel grid at a slant, so each passes
  // through many partly covered pixels.
  Box({0, 5, 12}, {6, 6, 0.5f}, {0, 0, 20});
  struct Case {
    bool antiAliasing;
    float scale;
    // The last case repeats the first, to show that multisampling comes back after it has been
    // switched off.
    bool blended;
  } cases[] = {{true, 1.0f, true}, {true, 0.6f, true}, {false, 1.0f, false}, {true, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "anti-aliasing " << c.antiAliasing << " at scale " << c.scale);
    Display::SetAntiAliasing(c.antiAliasing);
    Display::SetRenderScale(c.scale);
    Frame();
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(Screenshot::ReadPixels(window.widthPx(), window.heightPx(), rgb));
    uint8_t face = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) face = std::max(face, rgb[i + 1]);
    ASSERT_GT(face, 100) << "the square is drawn";
    size_t between = 0, lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      lit += rgb[i + 1] >= face - 2;
      // Counts pixels clearly between black and the face, leaving a tenth of the range free at
      // both ends. For a face of 200 that is 21 to 179, while the lit count above takes 198 and
      // up.
      between += rgb[i + 1] > face / 10 && rgb[i + 1] < face - face / 10;
    }
    EXPECT_GT(lit, 20000u);
    EXPECT_EQ(renderer->stats().samples > 1, c.antiAliasing);
    if (c.blended) EXPECT_GT(between, 400u);  // about a pixel along each of the four edges
    else EXPECT_EQ(between, 0u);
    window.Swap();
  }
}

// A box wholly past the fog's end shows only the fog colour; it is left out
// where what lies behind it has that colour (a solid clear; the sky below the
// horizon) and drawn where it would stand out (rising into the sky, or a fog
// colour of its own).
TEST_F(RenderSceneOnDisplay, MeshesLostInTheFogAreCulledOnlyWhereTheyCannotBeSeen) {
  RenderSettings* rs = world.CreateObject("Air")->AddComponent<RenderSettings>();
  rs->fogStart = 20;
  rs->fogEnd = 100;
  Box({0, 5, 50}, {2, 2, 2});        // near: always drawn
  Box({0, 0, 300}, {20, 4, 20});     // far and below the eye
  Box({40, 20, 300}, {20, 40, 20});  // far, rising above the eye
  struct Case {
    CameraClearFlags clear;
    bool fogFollowsCamera;
    // The far boxes span y = -2 to 2 and 0 to 40 against an eye at 5. Under a solid clear both
    // vanish, leaving 1 drawn; under the sky the tall one stands out, making 2; with the fog's own
    // magenta both do, making 3.
    int drawn;
  } cases[] = {{CameraClearFlags::SolidColor, true, 1},
               {CameraClearFlags::Skybox, true, 2},
               {CameraClearFlags::Skybox, false, 3},
               {CameraClearFlags::SolidColor, false, 3}};
  rs->fogColor = {1, 0, 1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clear " << static_cast<int>(c.clear) << " fog follows " << c.fogFollowsCamera);
    cam->clearFlags = c.clear;
    rs->fogFollowsCamera = c.fogFollowsCamera;
    Frame();
    EXPECT_EQ(renderer->stats().meshesDrawn, c.drawn);
    EXPECT_EQ(renderer->stats().meshesCulled, 3 - c.drawn);
    window.Swap();
  }
}

class PauseProbe : public Behaviour {
 public:
  const ComponentType& Type() const override {
    // Built once on first use and then shared, so the returned reference stays valid and is the
    // same for every probe.
    static const ComponentType type = [] {
      ComponentType t;
      t.name = "PauseProbe";
      return t;
    }();
    return type;
  }
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
  std::vector<bool> seen;
};

TEST_F(RenderOnDisplay, WindowEventsBecomeInputWithBottomLeftPixels) {
  std::vector<InputEvent> pointer;
  Input::SetPointerDispatcher([&pointer](const InputEvent& e) { pointer.push_back(e); });
  auto* probe = world.CreateObject("probe")->AddComponent<PauseProbe>();
  // Opening the window can queue events of its own. One frame drains them and the list is cleared,
  // so the count of three below covers just the events pushed here.
  Frames(1);
  pointer.clear();

  auto mouse = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that matches the type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  mouse(SDL_MOUSEMOTION, 1, 1);  // no button held: no pointer event
  mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
  mouse(SDL_MOUSEBUTTONUP, 500, 950);
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 77;
  // SDL gives finger positions as fractions of the window from the top left. Half of 540 is x =
  // 270, and a quarter of 960 down from the top is 960 - 240 = 720 from the bottom.
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  SDL_PushEvent(&e);
  for (Uint8 ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
  }
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  window.PollEvents();
  world.Tick(1.0f / 60);

  ASSERT_EQ(pointer.size(), 3u);
  EXPECT_EQ(pointer[0].type, InputEventType::PointerDown);
  EXPECT_EQ(pointer[0].pointerId, 0);
  // Mouse positions are taken at the pixel's centre, hence the half: 10 becomes 10.5, and 20 from
  // the top becomes 960 - 20.5 = 939.5 from the bottom.
  EXPECT_NEAR(pointer[0].position.x, 10.5f, 0.01f);
  EXPECT_NEAR(pointer[0].position.y, 960 - 20.5f, 0.01f);  // origin at the bottom left
  EXPECT_EQ(pointer[1].type, InputEventType::PointerUp);
  EXPECT_NEAR(pointer[1].position.y, 960 - 950.5f, 0.01f);
  EXPECT_EQ(pointer[2].pointerId, 1);  // the first finger
  EXPECT_NEAR(pointer[2].position.x, 270, 0.01f);
  EXPECT_NEAR(pointer[2].position.y, 720, 0.01f);
  // Focus loss and minimising together pause once; focus back resumes. (The
  // X server may add focus events of its own afterwards on a loaded machine.)
  ASSERT_GE(probe->seen.size(), 2u);
  EXPECT_EQ(std::vector<bool>(probe->seen.begin(), probe->seen.begin() + 2), (std::vector<bool>{true, false}));
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
}

}  // namespace
}  // namespace dl
