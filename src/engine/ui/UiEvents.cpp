// UiEvents: ray casts against interface graphics and pointer event delivery.
//
// [SECTION] Ray cast
// [SECTION] Handlers
// [SECTION] Pointer state machine
// [SECTION] Clicks by name

#include "engine/ui/UiEvents.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiGraphic.h"

namespace dl {
namespace {

// =============================================================================
// [SECTION] Ray cast
// =============================================================================

bool IsTarget(const GameObject& g, const UiFrame& frame, Vec2 p) {
  // The object's graphics all share its frame's rectangle, so the first eligible one settles the
  // answer.
  for (const auto& c : g.components()) {
    const auto* gr = dynamic_cast<const UiGraphic*>(c.get());
    if (gr && gr->raycastTarget && gr->isActiveAndEnabled()) return frame.ScreenRect().Contains(p);
  }
  return false;
}

// Reverse drawing order: later children (drawn on top) first, then the object.
GameObject* HitTree(GameObject& g, const UiFrame& frame, Vec2 p, const UiRect* clip) {
  if (!g.activeInHierarchy()) return nullptr;
  UiRect masked;
  // A mask cuts its own object as well as the children. Nested masks intersect: spans 0 to 100 and
  // 50 to 150 leave 50 to 100. `masked` is local to this call and outlives the recursion that
  // points to it.
  if (const auto* m = g.GetComponent<RectMask>(); m && m->isActiveAndEnabled()) {
    masked = clip ? clip->Intersect(frame.ScreenRect()) : frame.ScreenRect();
    clip = &masked;
  }
  if (clip && !clip->Contains(p)) return nullptr;
  const auto& kids = g.children();
  // Children are tried without testing this object's own rectangle, so an unmasked child that
  // sticks out of its parent can still be hit.
  for (size_t i = kids.size(); i-- > 0;) {
    GameObject& ch = *kids[i];
    if (!ch.activeInHierarchy()) continue;
    if (GameObject* hit = HitTree(ch, RectTransform::ChildFrame(frame, ch), p, clip)) return hit;
  }
  return IsTarget(g, frame, p) ? &g : nullptr;
}

// One list reused by every ray cast to avoid allocating. Raycast is done with it before any
// handler runs, so a handler may cast again.
std::vector<Canvas*>& CanvasScratch() {
  static std::vector<Canvas*> v = [] {
    std::vector<Canvas*> r;
    r.reserve(32);
    return r;
  }();
  return v;
}

// Compares addresses and never reads through `g`, which may point to a destroyed object. Inactive
// children are searched too.
bool InTree(const GameObject& root, const GameObject* g) {
  if (&root == g) return true;
  for (const GameObject* ch : root.children())
    if (InTree(*ch, g)) return true;
  return false;
}

// =============================================================================
// [SECTION] Handlers
// =============================================================================

template <class H>
bool HasHandler(const GameObject& g) {
  // A disabled behaviour does not count, so the event passes on to a parent that has an enabled
  // one.
  for (const auto& c : g.components())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
  return false;
}

template <class H>
GameObject* FindHandler(GameObject* from) {
  for (GameObject* g = from; g; g = g->parent())
    if (HasHandler<H>(*g)) return g;
  return nullptr;
}

// Any of the three interfaces is enough, so begin, drag and end all go to one object even if it
// implements only one of them.
GameObject* FindDragHandler(GameObject* from) {
  for (GameObject* g = from; g; g = g->parent())
    if (HasHandler<IBeginDragHandler>(*g) || HasHandler<IDragHandler>(*g) || HasHandler<IEndDragHandler>(*g)) return g;
  return nullptr;
}

// Calls `call` on every live component of `g` implementing H. Components
// added by a handler are reached by index, so the walk stays valid.
template <class H, class F>
void Send(GameObject* g, F&& call) {
  if (!g) return;
  const auto& comps = g->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    // Tested at each step, because an earlier handler of the same event may have disabled this
    // component.
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) call(*h);
  }
}

}  // namespace

GameObject* UiEvents::Raycast(Vec2 p) {
  auto& roots = CanvasScratch();
  Canvas::RootsInDrawOrder(roots);
  // Backwards through the drawing order, so the canvas drawn last gets the point first.
  for (size_t i = roots.size(); i-- > 0;) {
    GameObject& g = roots[i]->gameObject();
    if (GameObject* hit = HitTree(g, roots[i]->rootFrame(), p, nullptr)) return hit;
  }
  return nullptr;
}

// =============================================================================
// [SECTION] Pointer state machine
// =============================================================================

UiEvents::UiEvents(World& world) : world_(world) {
  world_.AddSystem(this);
  Input::SetPointerDispatcher([this](const InputEvent& e) { Handle(e); });
}

UiEvents::~UiEvents() {
  world_.RemoveSystem(this);
  // The dispatcher's lambda holds `this`, so it must not outlive the object.
  Input::SetPointerDispatcher(nullptr);
}

UiEvents::Ref UiEvents::MakeRef(GameObject* g) { return g ? Ref{g, g->instanceId()} : Ref{}; }

// Held objects may have been destroyed since: only objects still found in a
// live canvas are touched (compared by address before being read).
bool UiEvents::Alive(const Ref& r) {
  // The id check catches a new object that was given the address of a destroyed one. An object
  // that has left every live canvas also counts as gone.
  if (!r.obj) return false;
  for (Canvas* c : Canvas::live())
    if (InTree(c->gameObject(), r.obj)) return r.obj->instanceId() == r.id;
  return false;
}

bool UiEvents::pointerHeld(int id) const { return id >= 0 && id < kMaxPointers && pointers_[id].down; }

// A snapshot of the pointer as it stands, so callers change the state an event should report
// before calling this.
PointerEventData UiEvents::Data(int id, const Pointer& p, Vec2 delta, GameObject* hit) const {
  PointerEventData d;
  d.pointerId = id;
  d.position = p.position;
  d.pressPosition = p.pressPosition;
  d.delta = delta;
  d.dragging = p.dragging;
  d.pointerPress = p.press.obj;
  d.hitObject = hit;
  return d;
}

void UiEvents::Handle(const InputEvent& e) {
  // Press, Move and Release index pointers_ without a check of their own and rely on this one.
  if (e.pointerId < 0 || e.pointerId >= kMaxPointers) {
    idLog_.Warn("interface: pointer id %d is out of range; ignored", e.pointerId);
    return;
  }
  switch (e.type) {
    case InputEventType::PointerDown: Press(e.pointerId, e.position); break;
    case InputEventType::PointerMove: Move(e.pointerId, e.position); break;
    case InputEventType::PointerUp: Release(e.pointerId, e.position); break;
    default: break;
  }
}

void UiEvents::Press(int id, Vec2 pos) {
  Pointer& p = pointers_[id];
  // Ends the old press at its last known position, so no extra move is made, and before the ray
  // cast, since its handlers may change what is under the pointer.
  if (p.down) Release(id, p.position);  // a release that never came
  GameObject* hit = Raycast(pos);
  p = Pointer{};
  p.down = true;
  p.eligibleForClick = true;
  p.position = p.pressPosition = pos;
  GameObject* downHandler = FindHandler<IPointerDownHandler>(hit);
  GameObject* clickHandler = FindHandler<IPointerClickHandler>(hit);
  // With no down handler the click handler stands in as the pressed object, so pointerPress names
  // it and it can get OnPointerUp. OnPointerDown still goes to the down handler alone.
  p.press = MakeRef(downHandler ? downHandler : clickHandler);
  p.click = MakeRef(clickHandler);
  p.drag = MakeRef(FindDragHandler(hit));
  // Reference pixels become screen pixels once per press: a threshold of 10 at canvas scale 2 is
  // 20 pixels.
  p.thresholdPx = dragThreshold * (hit ? RectTransform::FrameOf(*hit).canvasScale : Canvas::DefaultScale());
  const PointerEventData d = Data(id, p, {0, 0}, hit);
  Send<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void UiEvents::Move(int id, Vec2 pos) {
  Pointer& p = pointers_[id];
  if (!p.down) return;
  const Vec2 delta = pos - p.position;
  p.position = pos;
  // Measured from the press position, not from the last move: with a threshold of 10, two moves of
  // 6 in one line make 12 and pass it. Exactly 10 does not.
  if (!p.moved && glm::length(pos - p.pressPosition) > p.thresholdPx) {
    // Past the threshold the press is a drag, never a click.
    p.moved = true;
    // The click is lost even when there is no drag handler to take over.
    p.eligibleForClick = false;
    if (Alive(p.drag)) {
      p.dragging = true;
      if (p.press.obj != p.drag.obj) {
        // The drag takes the pointer over: the pressed object is released now.
        if (Alive(p.press)) {
          // Built before the press is cleared, so pointerPress still names the released object;
          // the begin event after it carries nullptr.
          const PointerEventData up = Data(id, p, delta, nullptr);
          Send<IPointerUpHandler>(p.press.obj, [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
        }
        // Without this Release would send a second OnPointerUp.
        p.press = {};
      }
      const PointerEventData begin = Data(id, p, delta, nullptr);
      // Checked again because the OnPointerUp handler may have destroyed the drag object.
      if (Alive(p.drag)) Send<IBeginDragHandler>(p.drag.obj, [&](IBeginDragHandler& h) { h.OnBeginDrag(begin); });
    }
  }
  // Also runs for the move that began the drag, so OnBeginDrag is followed by OnDrag with the same
  // delta.
  if (p.dragging && Alive(p.drag)) {
    const PointerEventData d = Data(id, p, delta, nullptr);
    Send<IDragHandler>(p.drag.obj, [&](IDragHandler& h) { h.OnDrag(d); });
  }
}

void UiEvents::Release(int id, Vec2 pos) {
  Pointer& p = pointers_[id];
  if (!p.down) return;
  // A release somewhere new is played as a move first, so a jump past the threshold becomes a drag
  // and not a click.
  if (pos != p.position) Move(id, pos);
  GameObject* hit = Raycast(pos);
  const PointerEventData d = Data(id, p, {0, 0}, hit);
  // The event and this copy are taken before the reset, and the rest of the method reads only
  // them.
  const Pointer was = p;
  p = Pointer{};  // handlers may press again
  if (Alive(was.press)) Send<IPointerUpHandler>(was.press.obj, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  // Handlers are compared, not hit objects: pressing a button's label and releasing on its icon
  // still clicks the button.
  if (was.eligibleForClick && Alive(was.click) && FindHandler<IPointerClickHandler>(hit) == was.click.obj)
    Send<IPointerClickHandler>(was.click.obj, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  if (was.dragging && Alive(was.drag)) Send<IEndDragHandler>(was.drag.obj, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
}

// The pointer stays down, but with its references emptied the later moves and the release reach no
// handler of the old scene.
void UiEvents::OnSceneUnloaded(Scene&) {
  for (Pointer& p : pointers_) {
    if (!Alive(p.press)) p.press = {};
    if (!Alive(p.click)) p.click = {};
    if (!Alive(p.drag)) p.drag = {};
  }
}

// =============================================================================
// [SECTION] Clicks by name
// =============================================================================

bool UiEvents::ClickByName(const std::string& name) {
  GameObject* g = World::Exists() ? World::Get().FindActive(name) : nullptr;
  // The caller reports a refusal; the reason goes to the debug level.
  if (!g || !(g->GetComponent<RectTransform>() || g->GetComponentInParent<Canvas>())) {
    Log::Debug("click: no active interface object \"%s\"", name.c_str());
    return false;
  }
  const UiRect r = RectTransform::FrameOf(*g).ScreenRect();
  if (r.empty()) {
    Log::Debug("click: \"%s\" has no area on screen", name.c_str());
    return false;
  }
  // Both events share one position, so the drag threshold is not crossed. True means they were
  // queued: a graphic covering the centre would take the click instead.
  InputEvent e{InputEventType::PointerDown};
  e.pointerId = 0;
  e.position = r.center();
  Input::Enqueue(e);
  e.type = InputEventType::PointerUp;
  Input::Enqueue(e);
  return true;
}

}  // namespace dl
