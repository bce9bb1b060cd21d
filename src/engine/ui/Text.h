// A text widget: a UTF-8 string in DejaVu Sans (or Bold), aligned in its
// rectangle, optionally wrapped, with a dark outline for reading over the 3D
// view. Game code sets it; the interface renderer lays it out and draws it.
//
// The layout is made again only when something that shapes it changes (the
// text, size, style, wrap width, the screen scale): an unchanged text costs
// no allocation and no font work.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/UiFont.h"
#include "engine/ui/UiGraphic.h"

namespace dl {

enum class TextAlignment : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class Text : public UiGraphic {
 public:
  DL_COMPONENT(Text)

  std::string text;
  int fontSize = 40;                                   // reference pixels (the em size)
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool wrap = false;                                   // break lines at the rectangle's width
  bool outline = true;                                 // a dark edge around the letters
  Color outlineColor{0, 0, 0, 0.75f};
  float outlineSize = 3;                               // reference pixels

  Text() { raycastTarget = false; }

  static void DescribeFields(FieldTable<Text>& t) {
    DescribeGraphicFields(t);
    t.Add("text", &Text::text);
    t.Add("fontSize", &Text::fontSize);
    t.Add("alignment", &Text::alignment);
    t.Add("bold", &Text::bold);
    t.Add("wrap", &Text::wrap);
    t.Add("outline", &Text::outline);
    t.Add("outlineColor", &Text::outlineColor);
    t.Add("outlineSize", &Text::outlineSize);
  }

  void Emit(UiDrawList& out, const UiFrame& frame) override;

  // Lays the text out for a frame if anything that shapes it changed;
  // true when it did the work.
  bool Layout(const UiFrame& frame);
  // How many times the layout was made (a read-out for the text cost).
  int layoutCount() const { return layoutCount_; }
  // How many times it was drawn (emitted into a draw list).
  int emitCount() const { return emitCount_; }
  // Letters of the last layout that have no picture (no font, or a blank
  // glyph where the text has ink): 0 for a text that is drawn in full.
  int undrawnLetters() const { return undrawn_; }
  // The laid-out block's size, reference pixels (after Layout).
  Vec2 preferredSize() const;

 private:
  struct Placed {
    UiGlyph glyph;
    float x, y;  // bitmap's top-left corner from the block's top-left, font pixels (y down)
  };
  struct Line {
    uint32_t first, count;  // into fill glyphs (and edge glyphs, the same indices)
    float width;            // font pixels
  };
  void Build(float wrapWidthPx);

  std::vector<Placed> fill_, edge_;
  std::vector<Line> lines_;
  std::string laidText_;
  int laidSize_ = -1, laidFontPx_ = -1, laidOutlinePx_ = -1, laidWrapPx_ = -1;
  bool laidBold_ = false;
  uint32_t laidGeneration_ = 0;
  float blockHeight_ = 0;  // font pixels
  float fontPx_ = 1;
  int layoutCount_ = 0;
  int emitCount_ = 0;
  int undrawn_ = 0;
};

}  // namespace dl
