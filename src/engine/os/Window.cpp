// [SECTION] Helpers: the clock, the GL request, key and pad maps
// [SECTION] Opening and closing: the window, the GL context, the display
// [SECTION] Size, fullscreen and pause
// [SECTION] Events: fingers, keys, pads, focus
// [SECTION] Presenting and pacing frames
#include "engine/os/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/os/Application.h"
#include "engine/os/Display.h"
#include "engine/os/Input.h"

namespace dl {
namespace {

// =============================================================================
// [SECTION] Helpers: the clock, the GL request, key and pad maps
// =============================================================================

int64_t NowNs() {
  // The steady clock does not jump when the system time is set, which the frame deadlines depend
  // on.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// SDL reads these attributes when it creates the window and the context, so they must be set
// before both. Starting from a reset gives each attempt the same request.
void RequestEs30() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Returns false for a key the game does not use and leaves k as it was; the caller then drops the
// event.
bool MapKey(SDL_Keycode sym, Key& k) {
  switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: k = Key::Escape; return true;
    case SDLK_r: k = Key::R; return true;
    case SDLK_SPACE: k = Key::Space; return true;
    case SDLK_F11: k = Key::F11; return true;
    case SDLK_LEFT: k = Key::Left; return true;
    case SDLK_RIGHT: k = Key::Right; return true;
    case SDLK_UP: k = Key::Up; return true;
    case SDLK_DOWN: k = Key::Down; return true;
    case SDLK_a: k = Key::A; return true;
    case SDLK_d: k = Key::D; return true;
    case SDLK_s: k = Key::S; return true;
    case SDLK_w: k = Key::W; return true;
    case SDLK_p: k = Key::P; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: k = Key::Enter; return true;
    default: return false;
  }
}

// Buttons without a case, such as the shoulders and stick clicks, return false and reach nobody.
bool MapPadButton(Uint8 b, PadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
    default: return false;
  }
}

// libwayland prints "error: XDG_RUNTIME_DIR is invalid..." to stderr when
// SDL tries Wayland without a runtime dir, where it cannot connect anyway:
// the drivers are then every other one, unless the environment chose them.
void SkipWaylandWithoutRuntimeDir() {
  if (SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("XDG_RUNTIME_DIR")) return;
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return;  // a socket path needs no runtime dir
  // SDL takes a comma-separated list and tries it in order, so its own preference is kept: x11,
  // wayland, dummy becomes "x11,dummy".
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

Window::~Window() { Close(); }

// =============================================================================
// [SECTION] Opening and closing: the window, the GL context, the display
// =============================================================================

bool Window::Open(const WindowConfig& config) {
  // Opening twice is harmless, but the second call's config is ignored.
  if (window_) return true;
  // The driver hint has an effect only if it is set before the video subsystem starts.
  SkipWaylandWithoutRuntimeDir();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Application::Fatal(1, "cannot open a window: SDL video did not start (%s)", SDL_GetError());
    return false;
  }
  // GLX first by default: Mesa's software renderer hands its frames to the X
  // server through shared memory there, where EGL writes every frame down the
  // X socket (about a millisecond of copying per frame at 540 x 960). The
  // environment's SDL_VIDEO_X11_FORCE_EGL wins over the hint set here.
  bool egl = config.glPath == "egl";
  // An unknown name has already left egl false, which is the GLX path, so a warning is enough.
  if (config.glPath != "glx" && config.glPath != "egl")
    Log::Warn("window: unknown GL path \"%s\" (glx or egl); using glx", config.glPath.c_str());
  std::string firstError;
  // A failed attempt leaves window_ null, so the other path can be tried straight away, with an
  // error text of its own.
  if (!TryOpen(config, egl, firstError)) {
    Log::Warn("no OpenGL ES 3.0 context through %s (%s); trying %s", egl ? "EGL" : "GLX", firstError.c_str(),
              egl ? "GLX" : "EGL");
    std::string secondError;
    egl = !egl;
    if (!TryOpen(config, egl, secondError)) {
      // Close does nothing without a window, so the subsystems started above have to be stopped
      // here.
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      // egl now names the second path, so the first error is labelled with its opposite: starting
      // from GLX, egl is true here and the text reads GLX: first error; EGL: second error.
      Application::Fatal(1, "cannot create an OpenGL ES 3.0 context (%s: %s; %s: %s)", egl ? "GLX" : "EGL",
                         firstError.c_str(), egl ? "EGL" : "GLX", secondError.c_str());
      return false;
    }
  }
  // Gamepads are optional: without the subsystem the keyboard and mouse still play.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) padsStarted_ = true;
  else Log::Info("gamepads: not available (%s)", SDL_GetError());
  if (std::string(SDL_GetCurrentVideoDriver()) == "offscreen")
    Log::Warn("no display found: drawing off screen (screenshots still work)");
  // ApplyDisplay sets maxFps_ from the display settings, so the configured limit has to be written
  // after it. It also notes the current revision, which keeps Present from replacing that limit
  // until a setting changes.
  ApplyDisplay();
  maxFps_ = config.maxFps < 0 ? 0 : config.maxFps;  // the player's cap takes over when it changes
  pauseOnFocusLoss_ = config.pauseOnFocusLoss;
  SDL_DisableScreenSaver();
  Application::KeepScreenOn(true);
  // Mouse and finger positions are scaled with these sizes, so they must be known before the first
  // events are polled.
  UpdateSize();
  nextFrameNs_ = NowNs();
  Log::Info("window %dx%d, %s, vsync %s, frame limit %d fps", width_, height_, contextInfo_.c_str(),
            vsync_ ? "on" : "off", maxFps_);
  return true;
}

// The player's frame cap and vsync. The frame limiter sleeps unless the
// display is known to pace the swaps at the cap: some displays (Xvfb)
// accept the swap interval and still never wait.
void Window::ApplyDisplay() {
  // Noting the revision first is what stops Present from applying the same settings again at every
  // swap.
  displayRevision_ = Display::revision();
  maxFps_ = Display::activeFrameCap();
  const int want = Display::vsync() ? 1 : 0;
  // True only when vsync is wanted, accepted and read back as set. The swap interval belongs to
  // the current GL context, so one must exist by now.
  vsync_ = SDL_GL_SetSwapInterval(want) == 0 && SDL_GL_GetSwapInterval() == want && want == 1;
  SDL_DisplayMode mode{};
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  // A failed query gives a refresh rate of 0, which counts as unknown and leaves the pacing to the
  // limiter.
  const int refresh = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
  // With vsync on a 60 Hz display, a cap of 60 or no cap lets the display pace the frames, while a
  // cap of 30 needs the limiter. On a 144 Hz display a cap of 60 needs it too.
  displayPaces_ = vsync_ && refresh > 0 && (maxFps_ == 0 || maxFps_ >= refresh);
}

// Makes one attempt through GLX or EGL. On success window_ and context_ are set and the context is
// current; on failure both are null and error says why.
bool Window::TryOpen(const WindowConfig& config, bool egl, std::string& error) {
  // The hint and the attributes must come before the window, because SDL picks the GL path and the
  // pixel format as it creates an OpenGL window.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, egl ? "1" : "0");
  RequestEs30();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A missing or negative size falls back to 540 x 960, the 9:16 shape that needs no bars.
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             config.width > 0 ? config.width : 540, config.height > 0 ? config.height : 960, flags);
  if (!window_) {
    // The text is copied before the clean-up calls, which could replace SDL's last error.
    error = SDL_GetError();
    SDL_GL_UnloadLibrary();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_GL_UnloadLibrary();
    return false;
  }
  // The version checks and glGetString below ask the current context, so it has to be bound first.
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  // epoxy gives the version as ten times the major plus the minor number: ES 3.0 is 30, and ES
  // 2.0, at 20, is refused. A desktop GL context is let through whatever its version.
  if (!epoxy_is_desktop_gl() && epoxy_gl_version() < 30) {
    error = "the context is older than OpenGL ES 3.0";
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    return false;
  }
  fullscreen_ = config.fullscreen;
  contextInfo_ = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " | " +
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + " | " + SDL_GetCurrentVideoDriver();
  // A software renderer pays for every sample: anti-aliasing starts off there.
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = false;
  // One of these names anywhere in the renderer string is enough; the match is case-sensitive.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software"})
    software = software || renderer.find(name) != std::string::npos;
  Display::SetAntiAliasingDefault(!software);
  Display::SetAntiAliasing(!software);  // until the player's settings are read
  if (std::string(SDL_GetCurrentVideoDriver()) == "x11") {
    const char* forced = SDL_getenv("SDL_VIDEO_X11_FORCE_EGL");
    // The label follows the variable when it is set, since the requested path then had no say.
    const bool usedEgl = forced ? SDL_atoi(forced) != 0 : egl;
    contextInfo_ += usedEgl ? " (EGL)" : " (GLX)";
  }
  return true;
}

// Takes things down in reverse order: pads before their subsystem, the context before its window,
// the window before video. The null window_ makes a second call, such as the destructor's after an
// explicit Close, do nothing.
void Window::Close() {
  if (!window_) return;
  for (void*& p : pads_)
    if (p) {
      SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
      p = nullptr;
    }
  // Stopped only if it started, so that SDL's count of subsystem users stays balanced.
  if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  padsStarted_ = false;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// =============================================================================
// [SECTION] Size, fullscreen and pause
// =============================================================================

void Window::UpdateSize() {
  // The drawable is in pixels and the window in SDL's own units; on a HiDPI screen these may be
  // 1080 and 540 for the same width.
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  // Mouse scaling divides by the window size, so a zero must not remain here while the drawable
  // has a size.
  if (windowW_ <= 0) windowW_ = width_;
  if (windowH_ <= 0) windowH_ = height_;
  Screen::SetDrawable(width_, height_);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  const bool on = !fullscreen_;
  // fullscreen_ changes only after SDL agrees, so a failed switch leaves the flag matching the
  // window and the next toggle tries the same change again.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warn("cannot switch fullscreen %s: %s", on ? "on" : "off", SDL_GetError());
    return;
  }
  fullscreen_ = on;
  UpdateSize();
}

void Window::SendPause(bool paused) {
  // paused_ is the last state sent, not a count: after two reasons to pause, the first resume
  // already sends false.
  if (paused == paused_) return;  // focus loss and minimising often come together
  paused_ = paused;
  InputEvent e{InputEventType::Pause};
  e.flag = paused;
  Input::Enqueue(e);
}

// =============================================================================
// [SECTION] Events: fingers, keys, pads, focus
// =============================================================================

int Window::FingerPointer(int64_t fingerId, bool create) {
  for (int i = 0; i < kMaxFingers; ++i)
    if (fingerUsed_[i] && fingers_[i] == fingerId) return i + 1;
  // Moves and lifts do not create a slot, so a finger whose press was turned away stays unknown
  // and its later events are dropped.
  if (!create) return -1;
  for (int i = 0; i < kMaxFingers; ++i)
    if (!fingerUsed_[i]) {
      fingerUsed_[i] = true;
      fingers_[i] = fingerId;
      return i + 1;
    }
  return -1;  // more fingers than we follow
}

void Window::ReleaseFinger(int64_t fingerId) {
  for (int i = 0; i < kMaxFingers; ++i)
    if (fingerUsed_[i] && fingers_[i] == fingerId) fingerUsed_[i] = false;
}

// Translates everything SDL has waiting into the engine's own events and queues them; the game
// sees the result at the next Input::BeginFrame. Size changes are the exception and take effect at
// once, so pointer events later in the same loop already use the new area.
void Window::PollEvents() {
  if (!window_) return;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: Input::Enqueue(InputEvent{InputEventType::Quit}); break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Input::Enqueue(InputEvent{InputEventType::Quit}); break;
          // SDL can send both for one resize; UpdateSize simply reads the sizes again, at the cost
          // of another Screen revision.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED: UpdateSize(); break;
          // Losing focus does not set hidden_, since the window may still be visible and has to go
          // on drawing.
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (pauseOnFocusLoss_) SendPause(true);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            hidden_ = true;
            SendPause(true);
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED: hidden_ = false; break;
          case SDL_WINDOWEVENT_RESTORED:
            hidden_ = false;
            SendPause(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (pauseOnFocusLoss_) SendPause(false);  // shown again only by its own events
            break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: SendPause(true); break;
      case SDL_APP_DIDENTERFOREGROUND: SendPause(false); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // With repeats dropped, a key held down counts as one press.
        if (ev.key.repeat) break;
        InputEvent e{ev.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp};
        if (!MapKey(ev.key.keysym.sym, e.key)) break;
        Input::Enqueue(e);
        break;
      }
      // SDL puts a device index in this field when a pad is added but an instance id when one is
      // removed, so the two calls look it up differently.
      case SDL_CONTROLLERDEVICEADDED: OpenPad(ev.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: ClosePad(ev.cdevice.which); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        InputEvent e{ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::PadButtonDown : InputEventType::PadButtonUp};
        if (MapPadButton(ev.cbutton.button, e.button)) Input::Enqueue(e);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        InputEvent e{InputEventType::PadAxisMotion};
        if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) e.axis = PadAxis::LeftX;
        else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) e.axis = PadAxis::LeftY;
        else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) e.axis = PadAxis::TriggerRight;
        else break;
        // Full travel gives 1. The other end, -32768, gives slightly less than -1, which
        // BeginFrame clamps.
        e.value = static_cast<float>(ev.caxis.value) / 32767.0f;
        Input::Enqueue(e);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        // SDL also reports touches as mouse events under this id; they already arrive as finger
        // events and would otherwise count twice.
        if ((ev.type == SDL_MOUSEMOTION ? ev.motion.which : ev.button.which) == SDL_TOUCH_MOUSEID) break;
        if (ev.type != SDL_MOUSEMOTION && ev.button.button != SDL_BUTTON_LEFT) break;
        const bool down = ev.type == SDL_MOUSEBUTTONDOWN, up = ev.type == SDL_MOUSEBUTTONUP;
        if (!down && !up && !mouseHeld_) break;  // the pointer is a finger: no hover
        // A release whose press was not accepted, such as one on the bars, is dropped so that the
        // game never gets an up without a down.
        if (up && !mouseHeld_) break;
        const int x = ev.type == SDL_MOUSEMOTION ? ev.motion.x : ev.button.x;
        const int y = ev.type == SDL_MOUSEMOTION ? ev.motion.y : ev.button.y;
        InputEvent e{down ? InputEventType::PointerDown : up ? InputEventType::PointerUp : InputEventType::PointerMove};
        e.pointerId = 0;
        // Converts window units to drawable pixels, aiming at the middle of the unit: with a 540
        // wide window on 1080 pixels, x = 0 becomes 0.5 * 2 = 1.
        const float sx = static_cast<float>(width_) / static_cast<float>(windowW_);
        const float sy = static_cast<float>(height_) / static_cast<float>(windowH_);
        e.position = ToGameArea({(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy});
        // Only the press is tested. A drag that leaves the area goes on with positions outside it,
        // so its release still arrives.
        if (down && !InGameArea(e.position)) break;  // a press on the bars beside the game
        // A press sets it, a move keeps it and a release clears it.
        mouseHeld_ = down || (mouseHeld_ && !up);
        Input::Enqueue(e);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // Only a press may claim a slot.
        const int id = FingerPointer(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
        if (id < 0) break;
        InputEvent e{ev.type == SDL_FINGERDOWN ? InputEventType::PointerDown
                     : ev.type == SDL_FINGERUP ? InputEventType::PointerUp
                                               : InputEventType::PointerMove};
        e.pointerId = id;
        // SDL gives finger positions as a share of the window from 0 to 1, so the drawable size
        // alone turns them into pixels.
        e.position = ToGameArea({ev.tfinger.x * static_cast<float>(width_), ev.tfinger.y * static_cast<float>(height_)});
        if (ev.type == SDL_FINGERDOWN && !InGameArea(e.position)) {
          // The slot claimed just above is given back; otherwise touches on the bars would use up
          // the slots.
          ReleaseFinger(ev.tfinger.fingerId);
          break;
        }
        // The id is already in the event, so the slot can be freed for the next finger before the
        // release is queued.
        if (ev.type == SDL_FINGERUP) ReleaseFinger(ev.tfinger.fingerId);
        Input::Enqueue(e);
        break;
      }
      default: break;
    }
  }
}

// Moves the origin from the drawable's top left to the game area's bottom left. In a 1920 x 1080
// drawable with a left bar of 656, the point (960, 270) becomes (304, 810).
Vec2 Window::ToGameArea(Vec2 topLeftPx) const {
  return {topLeftPx.x - static_cast<float>(Screen::offsetX()),
          static_cast<float>(height_) - topLeftPx.y - static_cast<float>(Screen::offsetY())};
}

// The left and bottom edges belong to the area, the right and top ones do not: in a 608 wide area
// x = 608 is outside.
bool Window::InGameArea(Vec2 p) {
  return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(Screen::width()) && p.y < static_cast<float>(Screen::height());
}

void Window::OpenPad(int deviceIndex) {
  // A joystick SDL has no controller mapping for is passed over.
  if (!padsStarted_ || !SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Warn("gamepads: cannot open \"%s\" (%s)", SDL_GameControllerNameForIndex(deviceIndex), SDL_GetError());
    return;
  }
  // Opening a device that is already open returns the same pointer, which makes this comparison
  // enough to spot it.
  for (void*& p : pads_)
    if (p == c) return;  // already open (SDL reports pads present at start-up as added too)
  for (void*& p : pads_)
    if (!p) {
      p = c;
      Log::Info("gamepads: \"%s\" connected", SDL_GameControllerName(c));
      InputEvent e{InputEventType::PadConnected};
      e.flag = true;
      Input::Enqueue(e);
      return;
    }
  // Without a free slot the pad is closed and not announced, so the input side counts only pads
  // kept here.
  SDL_GameControllerClose(c);
}

void Window::ClosePad(int instanceId) {
  for (void*& p : pads_) {
    auto* c = static_cast<SDL_GameController*>(p);
    if (!c || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instanceId) continue;
    // The name belongs to the open controller, so it is logged before the close.
    Log::Info("gamepads: \"%s\" disconnected", SDL_GameControllerName(c));
    SDL_GameControllerClose(c);
    p = nullptr;
    InputEvent e{InputEventType::PadConnected};
    e.flag = false;
    Input::Enqueue(e);
  }
}

// =============================================================================
// [SECTION] Presenting and pacing frames
// =============================================================================

void Window::WaitWhileHidden() {
  // A null event pointer leaves the event that ends the wait in the queue, where PollEvents finds
  // it. The wait is bounded, so the loop still turns while nothing happens.
  if (window_ && hidden_) SDL_WaitEventTimeout(nullptr, kHiddenWaitMs);
}

void Window::Present() {
  if (!window_) return;
  // Applied before the swap, so a changed vsync setting already governs this frame.
  if (displayRevision_ != Display::revision()) ApplyDisplay();
  SDL_GL_SwapWindow(window_);
  // Taken after the swap returns, so it includes any time the swap itself waited.
  presentedNs_ = NowNs();
}

void Window::PaceFrame() {
  if (!window_ || maxFps_ <= 0) return;
  const int64_t now = NowNs();
  if (displayPaces_) {
    // Keeping the deadline at the present lets the limiter start from here, without a backlog, if
    // it takes over later.
    nextFrameNs_ = now;
    return;
  }
  // Whole nanoseconds: a limit of 60 gives 16,666,666.
  const int64_t period = 1'000'000'000LL / maxFps_;
  // Deadlines advance from the previous deadline, not from now, so sleeping too long once shortens
  // the next wait instead of slowing the rate. At 60 fps, a frame 10 ms past its deadline skips
  // the sleep and keeps the rhythm; one 20 ms past it starts afresh.
  nextFrameNs_ += period;
  // Late by more than a frame: start counting again from now, so the next
  // frames are not shown in a rush.
  if (nextFrameNs_ < now - period) nextFrameNs_ = now;
  if (nextFrameNs_ > now) std::this_thread::sleep_for(std::chrono::nanoseconds(nextFrameNs_ - now));
}

void Window::Swap() {
  Present();
  PaceFrame();
}

}  // namespace dl
