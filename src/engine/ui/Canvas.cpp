/*
 * Keeps a list of enabled canvases and works out how reference pixels map to the screen. Enabling
 * and disabling maintain the list, from which RootsInDrawOrder picks and sorts the roots;
 * rootFrame builds on scaleFactor.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(Canvas);

namespace {
std::vector<Canvas*>& Live() {
  static std::vector<Canvas*> v = [] {
    std::vector<Canvas*> r;
    r.reserve(32);
    return r;
  }();
  return v;
}
void Forget(Canvas* c) {
  auto& v = Live();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
// At least 1 pixel each way, which keeps the scale above zero for the divisions and logarithms
// below.
Vec2 ScreenPx() { return {static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height()))}; }
}  // namespace

float Canvas::DefaultScale() {
  const Vec2 px = ScreenPx();
  return std::min(px.x / Screen::kReferenceWidth, px.y / Screen::kReferenceHeight);
}

float Canvas::scaleFactor() const {
  const Vec2 px = ScreenPx();
  const Vec2 ref(referenceResolution.x > 0 ? referenceResolution.x : Screen::kReferenceWidth,
                 referenceResolution.y > 0 ? referenceResolution.y : Screen::kReferenceHeight);
  const float sw = px.x / ref.x, sh = px.y / ref.y;
  if (scaleMode == CanvasScaleMode::MatchWidthOrHeight) {
    const float m = Clamp01(match);
    // In log space opposite ratios cancel: 2 and 0.5 at match 0.5 give 1, where a plain average
    // gives 1.25.
    return std::exp2(std::log2(sw) * (1 - m) + std::log2(sh) * m);
  }
  return std::min(sw, sh);
}

UiFrame Canvas::rootFrame() const {
  const float s = scaleFactor();
  const Vec2 px = ScreenPx();
  UiFrame f;
  f.origin = px * 0.5f;
  f.scale = {s, s};
  f.canvasScale = s;
  // In reference pixels: a 540 x 1920 screen at scale 0.5 gives a rectangle of 1080 x 3840
  // starting at (-540, -1920).
  f.rect = {-px.x / s * 0.5f, -px.y / s * 0.5f, px.x / s, px.y / s};
  return f;
}

bool Canvas::isRoot() const {
  const GameObject* p = gameObject().parent();
  return !p || !p->GetComponentInParent<Canvas>();
}

const std::vector<Canvas*>& Canvas::live() { return Live(); }

void Canvas::RootsInDrawOrder(std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : Live())
    if (c->isRoot()) out.push_back(c);
  // Insertion sort: stable, in place, and the list is short.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j - 1]->sortOrder > out[j]->sortOrder; --j) std::swap(out[j - 1], out[j]);
}

void Canvas::OnEnable() {
  // Prevents a double entry and moves the canvas to the end, behind those enabled earlier.
  Forget(this);
  Live().push_back(this);
}
void Canvas::OnDisable() { Forget(this); }
void Canvas::OnDestroy() { Forget(this); }

}  // namespace dl
