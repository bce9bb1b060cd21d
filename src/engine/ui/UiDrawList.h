// One frame of interface triangles in screen pixels, built on the CPU by the
// widgets in drawing order and drawn by the interface renderer in as few
// draw calls as textures, blending and clip rectangles allow. Sized at
// start-up; it only grows (with a log line) if a frame needs more.
//
// Plain fills (UiTexture::None) read no texture; those at full alpha are
// opaque and drawn without blending. An opaque fill over the whole screen,
// unclipped, hides everything before it: what was listed is dropped and the
// list says it covers the screen, so nothing needs drawing under it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace dl {

struct UiVertex {
  float x, y;     // screen pixels, origin bottom left
  float u, v;     // atlas coordinates, v = 0 at the atlas's top row
  uint32_t rgba;  // premultiplied colour, bytes r, g, b, a in memory order
};

// None: a plain fill, the vertex colour alone. GlyphsExact: glyphs placed on
// whole pixels at their own size, read texel for texel (no filtering to pay for).
enum class UiTexture : uint8_t { Sprites, Glyphs, GlyphsExact, None };

struct UiDrawCommand {
  UiTexture texture;
  bool opaque;  // a plain fill at full alpha: drawn without blending
  bool clipped;
  UiRect clip;  // screen pixels, when clipped
  uint32_t first, count;  // vertices
};

class UiDrawList {
 public:
  explicit UiDrawList(size_t vertexCapacity = 6 * 8192);

  void Begin(int widthPx, int heightPx);
  int width() const { return width_; }
  int height() const { return height_; }

  void SetTexture(UiTexture t) { texture_ = t; }
  // nullptr: no clipping.
  void SetClip(const UiRect* clip);
  // An axis-aligned quad: uvMin is the atlas point at the screen corner `min`.
  void Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, uint32_t rgba);
  void Triangle(Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc, uint32_t rgba);

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<UiDrawCommand>& commands() const { return commands_; }
  // Whether an opaque fill covers the whole screen (what lay under it was dropped).
  bool coversScreen() const { return covers_; }

  // Premultiplied RGBA8 of a straight colour.
  static uint32_t Pack(const Color& c);

 private:
  void Push(const UiVertex& v);
  UiDrawCommand& Current(bool opaque);
  bool Opaque(uint32_t rgba) const { return texture_ == UiTexture::None && (rgba >> 24) == 255; }

  std::vector<UiVertex> vertices_;
  std::vector<UiDrawCommand> commands_;
  size_t capacity_;
  UiTexture texture_ = UiTexture::Sprites;
  bool clipped_ = false;
  bool covers_ = false;
  UiRect clip_;
  int width_ = 0, height_ = 0;
  LogOnce grewLog_;
};

}  // namespace dl
