/*
 * Collects a frame's triangles into one vertex list, with commands that each cover a consecutive
 * range of it sharing texture, blending and clip. Begin resets the list; SetTexture and SetClip
 * then affect only the shapes added after them. Quad and Triangle get a command from Current, push
 * vertices and raise its count.
 */
#include "engine/ui/UiDrawList.h"

#include "engine/core/Log.h"

namespace dl {

UiDrawList::UiDrawList(size_t vertexCapacity) : capacity_(vertexCapacity) {
  vertices_.reserve(capacity_);
  commands_.reserve(512);
}

void UiDrawList::Begin(int widthPx, int heightPx) {
  vertices_.clear();
  commands_.clear();
  width_ = widthPx;
  height_ = heightPx;
  texture_ = UiTexture::Sprites;
  clipped_ = false;
  covers_ = false;
}

void UiDrawList::SetClip(const UiRect* clip) {
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
}

// Straight (1, 0.5, 0, 0.5) packs to bytes 128, 64, 0, 128.
uint32_t UiDrawList::Pack(const Color& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
  const float a = Clamp01(c.a);
  // Little-endian: r is the lowest byte, so the bytes read r, g, b, a.
  return byte(c.r * a) | (byte(c.g * a) << 8) | (byte(c.b * a) << 16) | (byte(a) << 24);
}

// Only the last command may be extended, since joining an earlier one would change the drawing
// order. Call it before pushing vertices: a new command's first is the current vertex count.
UiDrawCommand& UiDrawList::Current(bool opaque) {
  if (!commands_.empty()) {
    UiDrawCommand& last = commands_.back();
    const bool sameClip = last.clipped == clipped_ &&
                          (!clipped_ || (last.clip.x == clip_.x && last.clip.y == clip_.y &&
                                         last.clip.width == clip_.width && last.clip.height == clip_.height));
    if (last.texture == texture_ && last.opaque == opaque && sameClip) return last;
  }
  commands_.push_back({texture_, opaque, clipped_, clip_, static_cast<uint32_t>(vertices_.size()), 0});
  return commands_.back();
}

void UiDrawList::Push(const UiVertex& v) {
  if (vertices_.size() == vertices_.capacity())
    grewLog_.Warn("interface: more than %zu vertices in one frame; the buffer grows", vertices_.capacity());
  vertices_.push_back(v);
}

void UiDrawList::Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, uint32_t rgba) {
  if (clipped_ && (max.x <= clip_.x || min.x >= clip_.x + clip_.width || max.y <= clip_.y ||
                   min.y >= clip_.y + clip_.height))
    return;  // wholly outside the clip rectangle
  const bool opaque = Opaque(rgba);
  // Must come before Current, so that the covering quad starts a fresh command at vertex 0. A
  // clipped fill does not qualify, as it may leave pixels visible.
  if (opaque && !clipped_ && min.x <= 0 && min.y <= 0 && max.x >= static_cast<float>(width_) &&
      max.y >= static_cast<float>(height_)) {
    vertices_.clear();  // all of it hidden
    commands_.clear();
    covers_ = true;
  }
  UiDrawCommand& cmd = Current(opaque);
  // Corners run counter-clockwise from the bottom left; triangles a-b-c and a-c-d share the
  // diagonal.
  const UiVertex a{min.x, min.y, uvMin.x, uvMin.y, rgba}, b{max.x, min.y, uvMax.x, uvMin.y, rgba},
      c{max.x, max.y, uvMax.x, uvMax.y, rgba}, d{min.x, max.y, uvMin.x, uvMax.y, rgba};
  Push(a);
  Push(b);
  Push(c);
  Push(a);
  Push(c);
  Push(d);
  cmd.count += 6;
}

void UiDrawList::Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, uint32_t rgba) {
  UiDrawCommand& cmd = Current(Opaque(rgba));
  Push({a.x, a.y, ua.x, ua.y, rgba});
  Push({b.x, b.y, ub.x, ub.y, rgba});
  Push({c.x, c.y, uc.x, uc.y, rgba});
  cmd.count += 3;
}

}  // namespace dl
