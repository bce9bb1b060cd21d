// A landscape window on the display: the game in a centred 9:16 column with
// black bars, at full or half render scale, with or without anti-aliasing,
// and the mouse mapped into the game's area (a press on a bar is dropped);
// minimised, it is hidden.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/os/Display.h"
#include "engine/os/Input.h"
#include "engine/os/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/InputSystem.h"

namespace dl {
namespace {

TEST(WindowOnDisplay, ALandscapeWindowLetterboxesTheGameAtAnyRenderScaleWithOrWithoutAntiAliasing) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  World world;
  InputSystem input{world};
  Window window;
  WindowConfig cfg;
  cfg.width = 1280;
  cfg.height = 720;
  cfg.maxFps = 0;
  ASSERT_TRUE(window.Open(cfg));
  auto renderer = std::make_unique<Renderer>();
  world.AddSystem(renderer.get());
  Camera* cam = world.CreateObject("Camera")->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {1, 0, 0, 1};

  ASSERT_EQ(window.widthPx(), 1280);
  EXPECT_EQ(Screen::width(), 405);  // 720 x 9 / 16
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_EQ(Screen::offsetX(), 437);
  struct View {
    float scale;
    bool antiAliasing;
  };
  for (const View v : {View{1.0f, false}, View{0.5f, false}, View{1.0f, true}, View{0.5f, true}}) {
    SCOPED_TRACE(testing::Message() << "scale " << v.scale << ", anti-aliasing " << v.antiAliasing);
    Display::SetRenderScale(v.scale);
    Display::SetAntiAliasing(v.antiAliasing);
    window.PollEvents();
    world.Tick(1.0f / 60);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(Screenshot::ReadPixels(1280, 720, rgb));
    auto red = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 3]; };
    EXPECT_EQ(red(5, 360), 0) << "the left bar";
    EXPECT_EQ(red(1275, 360), 0) << "the right bar";
    EXPECT_GT(red(640, 360), 250) << "the game";
    EXPECT_GT(red(440, 5), 250) << "the game's left edge";
    window.Swap();
  }

  std::vector<InputEvent> pointer;
  Input::SetPointerDispatcher([&pointer](const InputEvent& e) { pointer.push_back(e); });
  for (int x : {10, 700}) {  // a bar, then the game's right half
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = 100;
      SDL_PushEvent(&e);
    }
  }
  window.PollEvents();
  world.Tick(1.0f / 60);
  ASSERT_EQ(pointer.size(), 2u) << "the press on the bar is dropped, with its release";
  EXPECT_EQ(pointer[0].type, InputEventType::PointerDown);
  EXPECT_NEAR(pointer[0].position.x, 700.5f - 437, 0.01f);
  EXPECT_NEAR(pointer[0].position.y, 720 - 100.5f, 0.01f);
  EXPECT_GT(pointer[0].position.x, static_cast<float>(Screen::width()) / 2) << "right of the new middle";

  // Minimised, the runner stops drawing: the window says it is hidden until it is back.
  for (Uint8 ev : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
    window.PollEvents();
    EXPECT_EQ(window.hidden(), ev == SDL_WINDOWEVENT_MINIMIZED);
  }

  Display::Reset();
  world.RemoveSystem(renderer.get());
  renderer.reset();
  window.Close();
  Input::Reset();
  Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
}

}  // namespace
}  // namespace dl
