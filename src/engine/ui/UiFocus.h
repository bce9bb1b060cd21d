// Menus without a pointer: the d-pad (or the arrow keys) moves a focus among
// the buttons a finger could press now (active, interactable, topmost at
// their centre: the buttons of the window on top), pad A (or Enter or Space)
// clicks the focused one through the input queue as a tap would, and a ring
// is drawn round it. The first press only shows the ring, on the largest
// button (the window's main action). A pointer press hides the ring.
// An engine system the runner creates beside UiEvents; the game's touch glue
// suspends it while the touch panel steers (the same keys steer then). The
// interface renderer draws the ring.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace dl {

class Button;
class Canvas;
class GameObject;
class UiDrawList;

class UiFocus final : public EngineSystem {
 public:
  static constexpr int kTapPointer = 15;  // the pointer id of a submit's tap
  static constexpr float kRingWidth = 8;  // reference pixels

  explicit UiFocus(World& world);
  ~UiFocus() override;
  UiFocus(const UiFocus&) = delete;
  UiFocus& operator=(const UiFocus&) = delete;

  void ProcessInput() override;
  void OnSceneUnloaded(Scene& scene) override;

  // The focused button's object while the ring shows, else null.
  static GameObject* focused();
  static void SetSuspended(bool suspended);
  static bool suspended() { return suspended_; }
  // The ring round the focused button (the interface renderer calls it last).
  static void EmitRing(UiDrawList& list);

 private:
  enum class Dir { Up, Down, Left, Right };
  void CollectButtons();
  void CollectTree(GameObject& g);
  bool Pressable(const Button& b) const;
  static Vec2 Centre(const GameObject& g);
  void Move(Dir d);
  void Submit();

  World& world_;
  std::vector<Button*> buttons_;  // scratch, reserved
  std::vector<Canvas*> roots_;
  static inline UiFocus* current_ = nullptr;
  static inline bool suspended_ = false;
  GameObject* focus_ = nullptr;
  uint32_t focusId_ = 0;  // the focused object's id, to see it was not replaced
};

}  // namespace dl
