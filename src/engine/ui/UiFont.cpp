#include "engine/ui/UiFont.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace dl {
namespace {

constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Letters DejaVu lacks (Hangul in the house network's messages) come from
// Nanum Gothic (fonts-nanum) when it is installed.
constexpr const char* kFallbackRegularPath = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr const char* kFallbackBoldPath = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";
// Faces kept open at once. Past this the face used longest ago is closed and
// its slot reused: its glyphs already in the atlas stay drawable, and it
// opens again when a text asks for it.
constexpr int kMaxFaces = 64;
// Empty pixels kept round each glyph, so that neighbours in the atlas do not touch.
constexpr int kPad = 1;

// One open font per file and size: faces that differ only in their outline
// share it, and set the outline just while they rasterise a glyph.
struct OpenFont {
  bool bold;
  int size;
  TTF_Font* font;
  TTF_Font* fallback = nullptr;  // opened on the first letter the main font lacks
  bool triedFallback = false;
};

struct FaceEntry {
  bool bold;
  int size, outline;
  TTF_Font* font = nullptr;  // at this size, without outline; nullptr when it cannot be opened
  uint64_t lastUse = 0;      // the face clock at its last request
};

struct State {
  bool triedInit = false, initOk = false;
  std::vector<OpenFont> open;
  std::vector<FaceEntry> faces;
  uint64_t faceClock = 0;
  int evictions = 0;
  std::vector<UiGlyph> glyphs;
  std::unordered_map<uint64_t, uint32_t> index;  // face, code point -> glyph
  std::vector<uint8_t> atlas = std::vector<uint8_t>(static_cast<size_t>(UiFont::kAtlasSize * UiFont::kAtlasSize), 0);
  int penX = kPad, penY = kPad, shelfH = 0;
  uint32_t generation = 1;
  // First at the atlas size and end at 0 is the empty range: the first min and max with real rows
  // replace both.
  int dirtyFirst = UiFont::kAtlasSize, dirtyEnd = 0;
  int rasterised = 0;
  bool ownsTtf = false;  // our TTF_Init, to undo

  ~State() {  // at exit: hand the fonts back
    for (OpenFont& f : open) {
      if (f.font) TTF_CloseFont(f.font);
      if (f.fallback) TTF_CloseFont(f.fallback);
    }
    if (ownsTtf) TTF_Quit();
  }
};

State& S() {
  static State s;
  return s;
}

bool EnsureInit() {
  State& s = S();
  // A failed start is remembered and not tried again.
  if (!s.triedInit) {
    s.triedInit = true;
    s.initOk = TTF_Init() == 0;  // counted: TTF_Quit at exit undoes this one
    s.ownsTtf = s.initOk;
    if (!s.initOk) Log::Error("interface text: SDL_ttf cannot start: %s", TTF_GetError());
    s.faces.reserve(kMaxFaces);
    s.open.reserve(kMaxFaces);
    s.glyphs.reserve(1024);
  }
  return s.initOk;
}

// Faces and open fonts stay, so face numbers remain valid; only glyphs are lost. All rows become
// dirty, because the old pixels must vanish from any copy too.
void ClearAtlas() {
  State& s = S();
  std::fill(s.atlas.begin(), s.atlas.end(), 0);
  s.glyphs.clear();
  s.index.clear();
  s.penX = s.penY = kPad;
  s.shelfH = 0;
  ++s.generation;
  s.dirtyFirst = 0;
  s.dirtyEnd = UiFont::kAtlasSize;
}

// Room for a w x h bitmap; clears the atlas once when it is full.
bool Reserve(int w, int h, int& x, int& y) {
  State& s = S();
  constexpr int A = UiFont::kAtlasSize;
  // Too big even for an empty atlas, so clearing would only throw away the other glyphs.
  if (w + 2 * kPad > A || h + 2 * kPad > A) return false;
  // The second attempt runs on the atlas just cleared.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Glyphs stand side by side on a shelf as high as its tallest one. From pen 1, a glyph 10 wide
    // moves the pen to 12; one that would cross the right edge starts a new shelf above the used
    // rows, at the next free y.
    if (s.penX + w + kPad > A) {
      s.penX = kPad;
      s.penY += s.shelfH + kPad;
      s.shelfH = 0;
    }
    if (s.penY + h + kPad <= A) {
      x = s.penX;
      y = s.penY;
      s.penX += w + kPad;
      s.shelfH = std::max(s.shelfH, h);
      return true;
    }
    Log::Info("interface text: glyph atlas full; starting it again");
    ClearAtlas();
  }
  return false;
}

// `font` is the face's own or its fallback, whichever has the letter.
UiGlyph Rasterise(const FaceEntry& f, TTF_Font* font, uint32_t cp) {
  UiGlyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance);
  g.advance = static_cast<float>(advance);
  if (f.outline > 0) TTF_SetFontOutline(font, f.outline);
  SDL_Surface* raw = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
  if (f.outline > 0) TTF_SetFontOutline(font, 0);
  if (!raw) return g;
  SDL_Surface* surf = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!surf) return g;
  ++S().rasterised;
  // Trim to the inked box.
  const auto* px = static_cast<const uint8_t*>(surf->pixels);
  int x0 = surf->w, x1 = -1, y0 = surf->h, y1 = -1;
  for (int y = 0; y < surf->h; ++y)
    for (int x = 0; x < surf->w; ++x)
      if (px[y * surf->pitch + x * 4 + 3]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  int ax = 0, ay = 0;
  if (x1 >= x0 && Reserve(x1 - x0 + 1, y1 - y0 + 1, ax, ay)) {
    State& s = S();
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        s.atlas[static_cast<size_t>((ay + y) * UiFont::kAtlasSize + ax + x)] = px[(y0 + y) * surf->pitch + (x0 + x) * 4 + 3];
    s.dirtyFirst = std::min(s.dirtyFirst, ay);
    s.dirtyEnd = std::max(s.dirtyEnd, ay + h);
    // The surface's left column is at the pen plus the glyph's negative
    // bearing, its top row on the ascent line; an outline widens both.
    const int surfLeft = std::min(0, minx) - f.outline;
    const int surfTop = TTF_FontAscent(font) + f.outline;
    g.x = static_cast<uint16_t>(ax);
    g.y = static_cast<uint16_t>(ay);
    g.w = static_cast<uint16_t>(w);
    g.h = static_cast<uint16_t>(h);
    g.left = static_cast<int16_t>(surfLeft + x0);
    g.top = static_cast<int16_t>(surfTop - y0);
  }
  SDL_FreeSurface(surf);
  return g;
}

// The open font for a file and size, opened on first use; nullptr (logged
// once) when it cannot be opened.
TTF_Font* OpenAt(bool bold, int pixelSize) {
  State& s = S();
  for (const OpenFont& o : s.open)
    if (o.bold == bold && o.size == pixelSize) return o.font;
  const char* path = bold ? kBoldPath : kRegularPath;
  TTF_Font* font = TTF_OpenFont(path, pixelSize);
  if (!font) {
    static LogOnce openLog;
    openLog.Error("interface text: cannot open %s: %s (texts are not drawn)", path, TTF_GetError());
  }
  // A failure is stored as well, so the file is not tried again for this size.
  s.open.push_back({bold, pixelSize, font});
  return font;
}

// The fallback font beside an open font, opened on first need; nullptr when
// fonts-nanum is missing (logged once: those letters show as '?').
TTF_Font* FallbackFor(TTF_Font* font) {
  for (OpenFont& o : S().open) {
    if (o.font != font) continue;
    if (!o.triedFallback) {
      o.triedFallback = true;
      const char* path = o.bold ? kFallbackBoldPath : kFallbackRegularPath;
      o.fallback = TTF_OpenFont(path, o.size);
      if (!o.fallback) {
        static LogOnce fallbackLog;
        fallbackLog.Warn("interface text: cannot open %s: %s (letters DejaVu lacks show as '?'; install fonts-nanum)",
                         path, TTF_GetError());
      }
    }
    return o.fallback;
  }
  return nullptr;
}

// Frees the face used longest ago for a new one: its glyph index entries go
// (the slot gets another face) and its font closes when no other face shares it.
size_t EvictOldestFace() {
  State& s = S();
  size_t oldest = 0;
  for (size_t i = 1; i < s.faces.size(); ++i)
    if (s.faces[i].lastUse < s.faces[oldest].lastUse) oldest = i;
  TTF_Font* font = s.faces[oldest].font;
  s.faces[oldest].font = nullptr;
  for (auto it = s.index.begin(); it != s.index.end();)
    it = (it->first >> 32) == oldest ? s.index.erase(it) : std::next(it);
  const bool shared = std::any_of(s.faces.begin(), s.faces.end(), [&](const FaceEntry& f) { return f.font == font; });
  if (font && !shared) {
    for (auto it = s.open.begin(); it != s.open.end(); ++it) {
      if (it->font != font) continue;
      TTF_CloseFont(it->font);
      if (it->fallback) TTF_CloseFont(it->fallback);
      s.open.erase(it);
      break;
    }
  }
  ++s.evictions;
  return oldest;
}

}  // namespace

int UiFont::Face(bool bold, int pixelSize, int outlinePx) {
  if (!EnsureInit()) return -1;
  State& s = S();
  pixelSize = std::clamp(pixelSize, 1, 512);
  outlinePx = std::clamp(outlinePx, 0, 64);
  ++s.faceClock;
  for (size_t i = 0; i < s.faces.size(); ++i) {
    FaceEntry& f = s.faces[i];
    if (f.bold == bold && f.size == pixelSize && f.outline == outlinePx) {
      f.lastUse = s.faceClock;
      return f.font ? static_cast<int>(i) : -1;
    }
  }
  FaceEntry f{bold, pixelSize, outlinePx};
  f.font = OpenAt(bold, pixelSize);
  f.lastUse = s.faceClock;
  if (!f.font) return -1;  // not kept: nothing to share, and logged once
  if (static_cast<int>(s.faces.size()) < kMaxFaces) {
    s.faces.push_back(f);
    return static_cast<int>(s.faces.size() - 1);
  }
  const size_t slot = EvictOldestFace();
  s.faces[slot] = f;
  return static_cast<int>(slot);
}

bool UiFont::Glyph(int face, uint32_t cp, UiGlyph& out) {
  State& s = S();
  if (face < 0 || face >= static_cast<int>(s.faces.size())) return false;
  const FaceEntry& f = s.faces[static_cast<size_t>(face)];
  if (!f.font) return false;
  const uint64_t key = (static_cast<uint64_t>(face) << 32) | cp;
  if (auto it = s.index.find(key); it != s.index.end()) {
    out = s.glyphs[it->second];
    return true;
  }
  TTF_Font* font = f.font;
  bool missing = false;
  if (!TTF_GlyphIsProvided32(font, cp)) {
    TTF_Font* fallback = FallbackFor(font);
    if (fallback && TTF_GlyphIsProvided32(fallback, cp)) font = fallback;
    else missing = true;
  }
  out = Rasterise(f, font, missing ? '?' : cp);  // may clear the atlas (and the index)
  out.missing = missing;
  s.glyphs.push_back(out);
  s.index.emplace(key, static_cast<uint32_t>(s.glyphs.size() - 1));
  return true;
}

float UiFont::Kerning(int face, uint32_t previous, uint32_t cp) {
  State& s = S();
  if (face < 0 || face >= static_cast<int>(s.faces.size())) return 0;
  return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(s.faces[static_cast<size_t>(face)].font, previous, cp));
}

int UiFont::LineSkip(int face) {
  State& s = S();
  if (face < 0 || face >= static_cast<int>(s.faces.size())) return 0;
  return TTF_FontLineSkip(s.faces[static_cast<size_t>(face)].font);
}

int UiFont::Ascent(int face) {
  State& s = S();
  if (face < 0 || face >= static_cast<int>(s.faces.size())) return 0;
  return TTF_FontAscent(s.faces[static_cast<size_t>(face)].font);
}

const std::vector<uint8_t>& UiFont::atlas() { return S().atlas; }
uint32_t UiFont::generation() { return S().generation; }
int UiFont::rasterisedCount() { return S().rasterised; }
int UiFont::openFaces() { return static_cast<int>(S().faces.size()); }
int UiFont::evictedFaces() { return S().evictions; }

// Taking the range resets it, so one caller must own the copying: a second would miss these rows.
// The end row is exclusive.
bool UiFont::TakeDirtyRows(int& firstRow, int& endRow) {
  State& s = S();
  if (s.dirtyEnd <= s.dirtyFirst) return false;
  firstRow = s.dirtyFirst;
  endRow = s.dirtyEnd;
  s.dirtyFirst = kAtlasSize;
  s.dirtyEnd = 0;
  return true;
}

}  // namespace dl
