/*
 * Keeps one focused button for play without a pointer and turns key and pad presses into focus
 * moves or queued taps. Each use of the focus first gathers the buttons that can be pressed at
 * that moment, which also drops a focus that is no longer among them. Moves then choose from that
 * list, a submit queues a press and release at the button's centre, and the ring is drawn from the
 * same checked focus. The static entry points act on the instance created last.
 */
#include "engine/ui/UiFocus.h"

#include <cmath>
#include <limits>

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiSprites.h"

namespace dl {

UiFocus::UiFocus(World& world) : world_(world) {
  buttons_.reserve(64);
  roots_.reserve(16);
  current_ = this;
  world_.AddSystem(this);
}

UiFocus::~UiFocus() {
  world_.RemoveSystem(this);
  // A newer instance may have taken the place already, and then it stays.
  if (current_ == this) current_ = nullptr;
}

void UiFocus::SetSuspended(bool s) {
  suspended_ = s;
  // Forgetting the focus means the first press after resuming shows the ring again instead of
  // moving it.
  if (s && current_) current_->focus_ = nullptr;
}

void UiFocus::OnSceneUnloaded(Scene&) { focus_ = nullptr; }

// An inactive object ends the walk for its whole subtree.
void UiFocus::CollectTree(GameObject& g) {
  if (!g.activeInHierarchy()) return;
  if (Button* b = g.GetComponent<Button>(); b && Pressable(*b)) buttons_.push_back(b);
  for (GameObject* ch : g.children()) CollectTree(*ch);
}

Vec2 UiFocus::Centre(const GameObject& g) {
  const UiRect r = RectTransform::FrameOf(g).ScreenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// As a finger would find it: enabled, interactable, and the topmost target at its centre.
bool UiFocus::Pressable(const Button& b) const {
  if (!b.isActiveAndEnabled() || !b.interactable) return false;
  const UiRect r = RectTransform::FrameOf(b.gameObject()).ScreenRect();
  if (r.width <= 0 || r.height <= 0) return false;
  // The hit is often a label or image inside the button, so the walk goes up from it. A panel
  // covering the centre does not lead up to the button, which rules the button out.
  const GameObject* hit = UiEvents::Raycast(Centre(b.gameObject()));
  for (; hit; hit = hit->parent())
    if (hit == &b.gameObject()) return true;
  return false;
}

void UiFocus::CollectButtons() {
  buttons_.clear();
  Canvas::RootsInDrawOrder(roots_);
  for (Canvas* c : roots_) CollectTree(c->gameObject());
  // The focus survives only as one of these, the same object it was.
  bool found = false;
  // The address is compared first, so focus_ is read only once it is known to be a live button's
  // object. The id then tells it from a new object at the same address.
  for (Button* b : buttons_)
    if (&b->gameObject() == focus_ && focus_->instanceId() == focusId_) found = true;
  if (!found) focus_ = nullptr;
}

GameObject* UiFocus::focused() {
  if (!current_ || !current_->focus_ || suspended_) return nullptr;
  // Gathered anew on every call, so a button covered or disabled since the last input loses its
  // ring at once.
  current_->CollectButtons();
  return current_->focus_;
}

void UiFocus::Move(Dir d) {
  CollectButtons();
  if (buttons_.empty()) return;
  if (!focus_) {  // the first press shows the ring on the window's main action
    Button* best = nullptr;
    // Below any real area, so a button is always chosen from a list that is not empty. On a tie
    // the first one in the walk stays.
    float bestArea = -1;
    for (Button* b : buttons_) {
      const UiRect r = RectTransform::FrameOf(b->gameObject()).ScreenRect();
      if (r.width * r.height > bestArea) {
        bestArea = r.width * r.height;
        best = b;
      }
    }
    focus_ = &best->gameObject();
    focusId_ = focus_->instanceId();
    return;
  }
  const Vec2 from = Centre(*focus_);
  const Vec2 dir = d == Dir::Up ? Vec2(0, 1) : d == Dir::Down ? Vec2(0, -1) : d == Dir::Left ? Vec2(-1, 0) : Vec2(1, 0);
  GameObject* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Button* b : buttons_) {
    GameObject* g = &b->gameObject();
    if (g == focus_) continue;
    const Vec2 v = Centre(*g) - from;
    const float along = v.x * dir.x + v.y * dir.y;
    // Buttons behind, level with, or at most one pixel ahead of the focus are passed over.
    if (along <= 1) continue;  // not in that direction
    const float across = std::fabs(v.x * dir.y - v.y * dir.x);
    // Sideways distance counts double. Going up from (100, 100), a button at (100, 200) scores 100
    // and one at (140, 150) scores 50 + 2 * 40 = 130, so the farther but straight one wins.
    const float score = along + 2 * across;  // straight ahead first
    if (score < bestScore) {
      bestScore = score;
      best = g;
    }
  }
  if (best) {
    focus_ = best;
    focusId_ = best->instanceId();
  }
}

void UiFocus::Submit() {
  CollectButtons();
  if (!focus_) {
    Move(Dir::Down);  // shows the ring first; the next submit clicks
    return;
  }
  InputEvent e{InputEventType::PointerDown};
  // Id 15 is the last one UiEvents accepts, with its limit of 16.
  e.pointerId = kTapPointer;
  e.position = Centre(*focus_);
  Input::Enqueue(e);
  e.type = InputEventType::PointerUp;
  Input::Enqueue(e);
}

void UiFocus::ProcessInput() {
  // Comes before the suspended test, so a pointer press clears the focus even then.
  if (Input::PrimaryPointerDown()) focus_ = nullptr;  // a finger or the mouse took over
  if (suspended_) return;
  if (Input::NavPressed(PadButton::DpadUp) || Input::GetKeyDown(Key::Up) || Input::GetKeyDown(Key::W))
    Move(Dir::Up);
  else if (Input::NavPressed(PadButton::DpadDown) || Input::GetKeyDown(Key::Down))
    Move(Dir::Down);
  else if (Input::NavPressed(PadButton::DpadLeft) || Input::GetKeyDown(Key::Left))
    Move(Dir::Left);
  else if (Input::NavPressed(PadButton::DpadRight) || Input::GetKeyDown(Key::Right))
    Move(Dir::Right);
  if (Input::SubmitPressed() || Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space)) Submit();
}

void UiFocus::EmitRing(UiDrawList& list) {
  GameObject* g = focused();
  if (!g) return;
  const UiFrame f = RectTransform::FrameOf(*g);
  const UiRect r = f.ScreenRect();
  // At canvas scale 2 the ring is 16 pixels thick with a gap of 8, so its outer edge lies 24
  // pixels outside the button.
  const float w = kRingWidth * f.canvasScale, gap = 0.5f * w;
  const Vec2 lo(r.x - gap - w, r.y - gap - w), hi(r.x + r.width + gap + w, r.y + r.height + gap + w);
  const UiSprite& white = UiSprites::Find("white");
  const uint32_t rgba = UiDrawList::Pack(Color(1, 0.93f, 0.3f, 1));
  list.SetClip(nullptr);
  list.SetTexture(UiTexture::Sprites);
  list.Quad(lo, {hi.x, lo.y + w}, white.uvMin, white.uvMax, rgba);  // bottom
  list.Quad({lo.x, hi.y - w}, hi, white.uvMin, white.uvMax, rgba);  // top
  // The side strips stop at the bottom and top ones, so no corner is drawn twice.
  list.Quad({lo.x, lo.y + w}, {lo.x + w, hi.y - w}, white.uvMin, white.uvMax, rgba);  // left
  list.Quad({hi.x - w, lo.y + w}, {hi.x, hi.y - w}, white.uvMin, white.uvMax, rgba);  // right
}

}  // namespace dl
