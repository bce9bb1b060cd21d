// Pointer events for the interface: an engine system that takes every
// pointer event of the input queue (mouse, fingers, scenario steps alike) in
// the frame's input phase and delivers press, release, click and drag to the
// behaviours under the topmost ray-cast target. The runner creates one.
//
// Delivery. A press goes to the topmost active, enabled UiGraphic with
// raycastTarget on whose rectangle holds the point (the last one drawn:
// higher canvas sortOrder first, then later in the hierarchy). Each event
// goes to the nearest object, from that graphic up through its parents,
// that has an enabled behaviour implementing the event's handler; every
// such behaviour on that object gets it. For one pointer:
//   down        OnPointerDown to the press handler
//   move        once the pointer has moved more than dragThreshold from
//               where it went down the press can no longer click, and the
//               drag handler (the nearest object with any drag handler), if
//               there is one, gets OnBeginDrag, then OnDrag on every move.
//               A press handler that is not the drag handler gets its
//               OnPointerUp at that moment instead of at the release.
//   up          OnPointerUp to the press handler (even if it stopped taking
//               ray casts meanwhile), then OnPointerClick if no drag began
//               and the click handler under the pointer is the one that was
//               pressed, then OnEndDrag if a drag began: up before end-drag.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/os/Input.h"
#include "engine/scene/World.h"

namespace dl {

class GameObject;

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0, 0};       // screen pixels, origin bottom left
  Vec2 pressPosition{0, 0};  // where this pointer went down
  Vec2 delta{0, 0};          // since this pointer's previous event, pixels
  bool dragging = false;
  GameObject* pointerPress = nullptr;    // the object handling this press (may be nullptr)
  GameObject* hitObject = nullptr;       // the ray-cast target's object under the pointer for this event
};

// Interfaces a Behaviour inherits (besides Behaviour) to take pointer events.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const PointerEventData& e) = 0;
};

class UiEvents : public EngineSystem {
 public:
  static constexpr int kMaxPointers = 16;  // pointer ids 0 (mouse) and up (fingers)

  // Joins the world's systems and installs itself as the input's pointer
  // dispatcher; the destructor undoes both.
  explicit UiEvents(World& world);
  ~UiEvents() override;
  UiEvents(const UiEvents&) = delete;
  UiEvents& operator=(const UiEvents&) = delete;

  float dragThreshold = 10;  // reference pixels a pointer moves before a drag begins

  // One pointer event from the input queue (the dispatcher calls this).
  void Handle(const InputEvent& e);
  bool pointerHeld(int pointerId) const;
  void OnSceneUnloaded(Scene& scene) override;

  // The object of the topmost ray-cast target under a screen point, or nullptr.
  static GameObject* Raycast(Vec2 screenPx);
  // Scenario "click": a press and a release at the screen centre of the
  // first active object of that name, queued as input (the path real input
  // takes). False when there is no such object or it has no area.
  static bool ClickByName(const std::string& name);

 private:
  struct Ref {
    GameObject* obj = nullptr;
    uint32_t id = 0;
  };
  struct Pointer {
    bool down = false;
    bool moved = false;     // past the drag threshold
    bool dragging = false;  // moved, and a drag handler took it
    bool eligibleForClick = false;
    Vec2 position{0, 0}, pressPosition{0, 0};
    float thresholdPx = 10;
    Ref press, click, drag;
  };
  void Press(int id, Vec2 pos);
  void Move(int id, Vec2 pos);
  void Release(int id, Vec2 pos);
  PointerEventData Data(int id, const Pointer& p, Vec2 delta, GameObject* hit) const;
  static bool Alive(const Ref& r);
  static Ref MakeRef(GameObject* g);

  World& world_;
  Pointer pointers_[kMaxPointers];
  LogOnce idLog_;
};

}  // namespace dl
