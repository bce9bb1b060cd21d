// Text faces and the glyph atlas: DejaVu Sans (and Bold) from
// fonts-dejavu-core through SDL2_ttf, each glyph rasterised once into a CPU
// alpha atlas. Each font is opened once per pixel size (outlined faces share
// it, setting the outline only while they rasterise); letters DejaVu lacks
// (Hangul) come from Nanum Gothic (fonts-nanum). Any number of sizes can be
// used: a bounded set of faces stays open, the one used longest ago closing
// for a new one. Text widgets call it when their text changes;
// the interface renderer uploads the atlas. Works without a window.
#pragma once

#include <cstdint>
#include <vector>

namespace dl {

struct UiGlyph {
  uint16_t x = 0, y = 0, w = 0, h = 0;  // atlas pixels (y from the top row); w = 0 for blank glyphs
  int16_t left = 0;                     // bitmap's left edge from the pen, pixels
  int16_t top = 0;                      // bitmap's top edge above the baseline, pixels
  float advance = 0;                    // pen advance, pixels
  bool missing = false;                 // '?' in place of a letter no font has
};

class UiFont {
 public:
  static constexpr int kAtlasSize = 1024;  // pixels, square, one byte each

  // A face handle for the regular or bold font at a pixel size, outlined by
  // `outlinePx` (0: plain). -1 when the font cannot be opened (logged once).
  static int Face(bool bold, int pixelSize, int outlinePx = 0);
  // The glyph of a code point (rasterised on first use; a code point that
  // neither the font nor its fallback has gives '?'). False when the face is
  // -1. A handle stays good while fewer than 64 other faces are asked for
  // (then its slot may go to another). Rasterising may start
  // the atlas again (see generation()).
  static bool Glyph(int face, uint32_t codepoint, UiGlyph& out);
  static float Kerning(int face, uint32_t previous, uint32_t codepoint);  // pixels
  static int LineSkip(int face);  // pixels from one baseline to the next
  static int Ascent(int face);    // pixels above the baseline

  // The atlas, top row first. When it fills up it is cleared and the
  // generation changes: every text lays itself out again.
  static const std::vector<uint8_t>& atlas();
  static uint32_t generation();
  // Rows written since the last call (for the upload); false when none.
  static bool TakeDirtyRows(int& firstRow, int& endRow);
  // Glyphs rasterised since start (a read-out of how often text work happens).
  static int rasterisedCount();
  // Faces open now, and how many were closed for newer ones since start.
  static int openFaces();
  static int evictedFaces();
};

}  // namespace dl
