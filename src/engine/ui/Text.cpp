/*
 * Turns a UTF-8 string into glyph quads. Emit calls Layout, which runs Build only when an input
 * that shapes the text differs from the last layout. Build leaves letters in fill_, outlines in
 * edge_ and index ranges into both in lines_, in font pixels with y down; Emit aligns and flips
 * them into screen pixels. preferredSize reads the same results, so Layout must have run first.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiDrawList.h"

namespace dl {

DL_DEFINE_COMPONENT(Text);

namespace {

// Next code point of UTF-8 text; malformed bytes give U+FFFD.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  // Needs i < s.size(). Bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9. A wrong continuation byte
  // is not consumed, so decoding resumes at it.
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

bool Text::Layout(const UiFrame& frame) {
  const float cs = frame.canvasScale > 0 ? frame.canvasScale : 1;
  // At canvas scale 1.5, fontSize 40 gives 60 pixels and outlineSize 3 gives 4.5, rounded to 5.
  // Object scales stay out, so changing one forces no new layout.
  const int fontPx = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * cs)));
  const int outlinePx = outline ? std::max(1, static_cast<int>(std::lround(outlineSize * cs))) : 0;
  const int wrapPx = wrap ? static_cast<int>(std::lround(std::abs(frame.rect.width) * cs)) : -1;
  // The generation is compared because stored glyphs hold atlas positions, which a restarted atlas
  // makes stale. Colour and alignment are absent, as Emit applies them.
  if (text == laidText_ && fontSize == laidSize_ && fontPx == laidFontPx_ && outlinePx == laidOutlinePx_ &&
      wrapPx == laidWrapPx_ && bold == laidBold_ && laidGeneration_ == UiFont::generation())
    return false;
  laidText_ = text;
  laidSize_ = fontSize;
  laidFontPx_ = fontPx;
  laidOutlinePx_ = outlinePx;
  laidWrapPx_ = wrapPx;
  laidBold_ = bold;
  fontPx_ = static_cast<float>(fontPx);
  // Rasterising new glyphs can start the atlas again; then lay out once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t before = UiFont::generation();
    Build(static_cast<float>(wrapPx));
    laidGeneration_ = UiFont::generation();
    if (laidGeneration_ == before) break;
  }
  ++layoutCount_;
  return true;
}

void Text::Build(float wrapPx) {
  fill_.clear();
  edge_.clear();
  lines_.clear();
  blockHeight_ = 0;
  if (text.empty()) return;
  const int face = UiFont::Face(bold, laidFontPx_, 0);
  const int edgeFace = laidOutlinePx_ > 0 ? UiFont::Face(bold, laidFontPx_, laidOutlinePx_) : -1;
  if (face < 0) return;
  const float ascent = static_cast<float>(UiFont::Ascent(face));
  const float skip = static_cast<float>(UiFont::LineSkip(face));

  float pen = 0, lineY = 0;
  uint32_t lineStart = 0;
  int breakAt = -1;          // first glyph of the word after the last space on this line
  float breakPen = 0;        // pen where that word starts
  float widthAtBreak = 0;    // the line's width before that space
  uint32_t prev = 0;
  auto closeLine = [&](uint32_t end, float width) {
    lines_.push_back({lineStart, end - lineStart, width});
    lineStart = end;
    lineY += skip;
    breakAt = -1;
  };
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = NextCodePoint(text, i);
    if (cp == '\r') continue;
    if (cp == '\n') {
      closeLine(static_cast<uint32_t>(fill_.size()), pen);
      pen = 0;
      prev = 0;
      continue;
    }
    if (prev) pen += UiFont::Kerning(face, prev, cp);
    prev = cp;
    UiGlyph g;
    if (!UiFont::Glyph(face, cp, g)) continue;
    // The last condition keeps at least one glyph on a wrapped line, however narrow the rectangle.
    if (wrapPx > 0 && cp != ' ' && pen + g.advance > wrapPx && fill_.size() > lineStart) {
      // With wrapPx 100, letters 20 wide and a space of 10, "ab cde" overflows at e (90 + 20): the
      // line closes with 2 glyphs and width 40, c and d move left by 50, and pen becomes 40.
      if (breakAt > static_cast<int>(lineStart)) {
        // Carry the current word to the next line.
        const auto from = static_cast<uint32_t>(breakAt);
        const float shift = breakPen;
        closeLine(from, widthAtBreak);
        for (size_t k = from; k < fill_.size(); ++k) {
          fill_[k].x -= shift;
          fill_[k].y += skip;
          if (k < edge_.size()) {
            edge_[k].x -= shift;
            edge_[k].y += skip;
          }
        }
        pen -= shift;
      } else {
        closeLine(static_cast<uint32_t>(fill_.size()), pen);  // a word longer than the line breaks where it must
        pen = 0;
      }
    }
    // A space stores no glyph, so breakAt is the index the next letter will take.
    if (cp == ' ') {
      widthAtBreak = pen;
      pen += g.advance;
      breakAt = static_cast<int>(fill_.size());
      breakPen = pen;
      continue;
    }
    fill_.push_back({g, pen + g.left, lineY + ascent - g.top});
    if (edgeFace >= 0) {
      UiGlyph e;
      // An empty entry keeps edge_ index for index with fill_, since lines_ addresses both.
      if (UiFont::Glyph(edgeFace, cp, e)) edge_.push_back({e, pen + e.left, lineY + ascent - e.top});
      else edge_.push_back({UiGlyph{}, 0, 0});
    }
    pen += g.advance;
  }
  // Runs even after a final newline, so "a\n" counts as two lines of height.
  closeLine(static_cast<uint32_t>(fill_.size()), pen);
  blockHeight_ = lineY;
}

Vec2 Text::preferredSize() const {
  float w = 0;
  for (const Line& l : lines_) w = std::max(w, l.width);
  const float k = laidSize_ > 0 ? static_cast<float>(laidSize_) / fontPx_ : 1;  // font pixels -> reference pixels
  return {w * k, blockHeight_ * k};
}

void Text::Emit(UiDrawList& out, const UiFrame& frame) {
  Layout(frame);
  const Color c = drawColor();
  if (fill_.empty() || c.a <= 0) return;
  const UiRect r = frame.ScreenRect();
  const float cs = frame.canvasScale > 0 ? frame.canvasScale : 1;
  const Vec2 k = glm::abs(frame.scale) / cs;  // the objects' own scales
  if (k.x <= 0 || k.y <= 0) return;
  // Without object scaling a font pixel is a screen pixel, so the block's top and each line's left
  // are rounded and glyphs can be read without filtering.
  const bool snap = std::abs(k.x - 1) < 1e-4f && std::abs(k.y - 1) < 1e-4f;
  const int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3;
  const float blockH = blockHeight_ * k.y;
  // Screen y points up and the block hangs down from top: in a rectangle 100 high at y 0, a 40
  // high block gets 100, 70 or 40.
  float top = row == 0 ? r.y + r.height : (row == 1 ? r.center().y + blockH * 0.5f : r.y + blockH);
  if (snap) top = std::round(top);
  constexpr float A = UiFont::kAtlasSize;
  out.SetTexture(snap ? UiTexture::GlyphsExact : UiTexture::Glyphs);
  auto emitRun = [&](const std::vector<Placed>& run, uint32_t rgba) {
    for (const Line& line : lines_) {
      const float lw = line.width * k.x;
      float left = col == 0 ? r.x : (col == 1 ? r.center().x - lw * 0.5f : r.x + r.width - lw);
      if (snap) left = std::round(left);
      for (uint32_t i = line.first; i < line.first + line.count && i < run.size(); ++i) {
        const Placed& p = run[i];
        if (p.glyph.w == 0) continue;
        const float x0 = left + p.x * k.x, yTop = top - p.y * k.y;
        const Vec2 lo(x0, yTop - p.glyph.h * k.y), hi(x0 + p.glyph.w * k.x, yTop);
        // Atlas v grows downwards, so the quad's lower corner takes the glyph's bottom row.
        out.Quad(lo, hi, {p.glyph.x / A, (p.glyph.y + p.glyph.h) / A}, {(p.glyph.x + p.glyph.w) / A, p.glyph.y / A}, rgba);
      }
    }
  };
  // All outlines go before all letters, so no outline covers a neighbouring letter. Multiplying
  // the alphas fades both together.
  if (!edge_.empty()) {
    Color e = outlineColor;
    e.a *= c.a;
    emitRun(edge_, UiDrawList::Pack(e));
  }
  emitRun(fill_, UiDrawList::Pack(c));
}

}  // namespace dl
