// bare_window: the yardstick bench/measure_exe.py sets the game against. An
// SDL2 window with an OpenGL ES 3.0 context made the way the game makes its
// own (EGL on X11, 8-bit colour, 24-bit depth, double-buffered), cleared and
// shown at a 60 fps cap by the same sleep pacing, and nothing else: what any
// game pays on this machine before it draws a thing.
//
// usage: bare_window [--seconds S] [--width W] [--height H]
// Prints "first frame shown at <s> s of the monotonic clock" once the first
// frame is presented, and at the end "frames <n> fps <f> frame.ms median <m>
// max <x>": frame.ms as the game's trace has it, the milliseconds a frame takes
// to make and show, the limiter's wait apart.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MonotonicSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

bool ReadNumber(int argc, char** argv, int& i, double& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  out = std::strtod(argv[++i], &end);
  return end && *end == '\0' && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10, width = 540, height = 960;
  for (int i = 1; i < argc; ++i) {
    const bool ok = (!std::strcmp(argv[i], "--seconds") && ReadNumber(argc, argv, i, seconds)) ||
                    (!std::strcmp(argv[i], "--width") && ReadNumber(argc, argv, i, width)) ||
                    (!std::strcmp(argv[i], "--height") && ReadNumber(argc, argv, i, height));
    if (!ok) {
      std::fprintf(stderr, "usage: bare_window [--seconds S] [--width W] [--height H] (each a positive number)\n");
      return 2;
    }
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_window: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                       static_cast<int>(height), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) {
    std::fprintf(stderr, "bare_window: SDL_CreateWindow: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "bare_window: SDL_GL_CreateContext: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  SDL_GL_SetSwapInterval(0);  // paced below, as the game paces itself

  const auto period = std::chrono::nanoseconds(1'000'000'000LL / 60);
  const auto start = Clock::now();
  auto next = start, lastShown = start, firstShown = start;
  std::vector<float> frameMs;
  frameMs.reserve(static_cast<size_t>(seconds * 70));
  bool quit = false;
  long long frame = 0;
  for (; !quit && Clock::now() - start < std::chrono::duration<double>(seconds); ++frame) {
    const auto frameStart = Clock::now();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    const float shade = static_cast<float>(frame % 120) / 240.0f;
    glClearColor(0.1f + shade, 0.12f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    const auto shown = Clock::now();
    if (frame == 0) {
      std::printf("first frame shown at %.6f s of the monotonic clock\n", MonotonicSeconds());
      std::fflush(stdout);
      firstShown = shown;
    } else {
      frameMs.push_back(std::chrono::duration<float, std::milli>(shown - frameStart).count());
    }
    lastShown = shown;
    next += period;
    const auto now = Clock::now();
    if (next < now - period) next = now;
    if (next > now) std::this_thread::sleep_for(next - now);
  }
  if (!frameMs.empty()) {
    std::vector<float> sorted = frameMs;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const float median = sorted[sorted.size() / 2];
    const float worst = *std::max_element(frameMs.begin(), frameMs.end());
    const double span = std::chrono::duration<double>(lastShown - firstShown).count();
    std::printf("frames %lld fps %.2f frame.ms median %.2f max %.2f\n", frame,
                span > 0 ? static_cast<double>(frame - 1) / span : 0.0, static_cast<double>(median),
                static_cast<double>(worst));
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
