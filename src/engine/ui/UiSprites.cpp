// UiSprites: the interface's pictures, painted at start-up (the shapes on a
// worker thread while the window opens, when the runner asks for that).
//
// [SECTION] Digits
// [SECTION] Icons
// [SECTION] The atlas: packing and lookup

#include "engine/ui/UiSprites.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <initializer_list>

#include "engine/core/Log.h"
#include "engine/ui/UiPaint.h"

namespace dl {
namespace {

using namespace paint;

// =============================================================================
// [SECTION] Digits
// =============================================================================

constexpr int kDigitW = 64, kDigitH = 96;

// Seven segments a..g as bits 0..6; standard patterns for 0..9.
constexpr std::array<uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// `digit` indexes kSegments without a check, so it must be 0 to 9. Coordinates run upwards (top is
// 84, bottom 12), and gap shortens the strokes at both ends so that neighbouring segments stay
// apart.
Picture SegmentDigit(int digit) {
  Picture pic(kDigitW, kDigitH);
  const float l = 17, r = 47, top = 84, mid = 48, bot = 12, gap = 5, thick = 5;
  const std::array<std::pair<Vec2, Vec2>, 7> seg = {{
      {{l + gap, top}, {r - gap, top}},  // a
      {{r, top - gap}, {r, mid + gap}},  // b
      {{r, mid - gap}, {r, bot + gap}},  // c
      {{l + gap, bot}, {r - gap, bot}},  // d
      {{l, mid - gap}, {l, bot + gap}},  // e
      {{l, top - gap}, {l, mid + gap}},  // f
      {{l + gap, mid}, {r - gap, mid}},  // g
  }};
  const uint8_t lit = kSegments[static_cast<size_t>(digit)];
  auto shape = [&](Vec2 p) {
    // Moving the sample point left above mid makes the shape lean right: at the top edge the shift
    // is (84 - 48) * 0.18, about 6.5 pixels, and at the bottom the same to the left. The room
    // between l, r and the picture's sides takes this up.
    p.x -= (p.y - mid) * 0.18f;  // italic slant
    // Starts far outside any shape, and the nearest lit segment then wins. For 1 the mask 0x06 has
    // bits 1 and 2 set, so b and c, the two right-hand strokes, are measured.
    float d = 1e9f;
    for (int i = 0; i < 7; ++i)
      if (lit & (1 << i)) d = std::min(d, Segment(p, seg[static_cast<size_t>(i)].first, seg[static_cast<size_t>(i)].second, thick));
    return d;
  };
  FillOutlined(pic, shape, kWhite, 3, kOutline);
  return pic;
}

// One glyph's alpha from a TTF surface, scaled to fit (w, h) keeping its
// aspect, centred; painted in `c` over the picture.
void BlitGlyph(Picture& pic, SDL_Surface* s, Color c, float scale, Vec2 offset) {
  // RGBA32 fixes the byte order in memory, so alpha is byte 3 on any machine. The copy is freed at
  // the end; `s` stays the caller's.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return;
  auto alpha = [&](int x, int y) -> float {
    // Outside the surface counts as transparent, which lets the bilinear sample read one texel
    // past the edge and fade out there. Rows are stepped by pitch, as a surface may pad them
    // beyond w * 4 bytes.
    if (x < 0 || y < 0 || x >= conv->w || y >= conv->h) return 0;
    return static_cast<const uint8_t*>(conv->pixels)[y * conv->pitch + x * 4 + 3] / 255.0f;
  };
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      // Bilinear sample of the source at this pixel's centre.
      const float sx = (static_cast<float>(x) + 0.5f - offset.x) / scale - 0.5f;
      const float sy = (static_cast<float>(y) + 0.5f - offset.y) / scale - 0.5f;
      // floor, not a plain cast: a cast would turn -0.5 into 0 and leave a negative weight at the
      // left and top edges. With scale 0.5 and no offset, pixel 10 gives 10.5 / 0.5 - 0.5 = 20.5,
      // half of texel 20 and half of 21.
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
      const float a = (alpha(x0, y0) * (1 - fx) + alpha(x0 + 1, y0) * fx) * (1 - fy) +
                      (alpha(x0, y0 + 1) * (1 - fx) + alpha(x0 + 1, y0 + 1) * fx) * fy;
      if (a <= 0) continue;
      const float k = a * c.a;
      Vec4& d = pic.at(x, y);
      // Premultiplied "over": the colour is multiplied by its coverage k, and what was there keeps
      // the share 1 - k. The edge must therefore be blitted before the fill.
      d = Vec4(c.r * k, c.g * k, c.b * k, k) + d * (1 - k);
    }
  SDL_FreeSurface(conv);
}

// Bold digits from DejaVu Sans Bold with a dark outline; the segment style
// when the font cannot be opened.
bool FontDigits(std::vector<Picture>& out) {
  if (TTF_Init() != 0) return false;  // counted; undone below
  constexpr int kSize = 96, kOutlinePx = 7;
  // One open font: the outline is set for the edge and taken off for the fill.
  TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", kSize);
  // Both early returns leave `out` empty, so the caller can replace it as a whole. This one also
  // balances the TTF_Init above.
  if (!font) {
    TTF_Quit();
    return false;
  }
  for (int dgt = 0; dgt < 10; ++dgt) {
    Picture pic(kDigitW, kDigitH);
    TTF_SetFontOutline(font, kOutlinePx);
    SDL_Surface* sEdge = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>('0' + dgt), {255, 255, 255, 255});
    TTF_SetFontOutline(font, 0);
    SDL_Surface* sFill = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>('0' + dgt), {255, 255, 255, 255});
    // If either surface could not be rendered the picture stays blank but is still pushed, so that
    // out[d] remains digit d.
    if (sEdge && sFill) {
      // The outlined surface is larger by the outline on each side.
      const float edgeW = static_cast<float>(sEdge->w), edgeH = static_cast<float>(sEdge->h);
      // The tighter side decides, with a pixel left free all round. An edge surface of 80 x 120
      // gives min(62 / 80, 94 / 120) = 0.775, so it covers 62 x 93 and `at` is (1, 1.5).
      const float scale = std::min((kDigitW - 2.0f) / edgeW, (kDigitH - 2.0f) / edgeH);
      const Vec2 at((kDigitW - edgeW * scale) * 0.5f, (kDigitH - edgeH * scale) * 0.5f);
      BlitGlyph(pic, sEdge, kOutline, scale, at);
      // The fill uses the edge's scale and moves in by the scaled outline, 7 * 0.775 = 5.4 pixels
      // in that example, to sit centred within it.
      BlitGlyph(pic, sFill, kWhite, scale, at + Vec2(kOutlinePx * scale));
    }
    if (sEdge) SDL_FreeSurface(sEdge);
    if (sFill) SDL_FreeSurface(sFill);
    out.push_back(std::move(pic));
  }
  // The font has to be closed while the library is still up, hence before TTF_Quit.
  TTF_CloseFont(font);
  TTF_Quit();
  return true;
}

// =============================================================================
// [SECTION] Icons
// =============================================================================

Picture Sliceable(int w, int h, float radius, Color c) {
  Picture pic(w, h);
  // The box stops half a pixel short of the picture's sides, leaving room for the soft edge.
  Fill(pic, [&](Vec2 p) { return RoundBox(p, Vec2(w, h) * 0.5f, Vec2(w, h) * 0.5f - Vec2(0.5f), radius); }, c);
  return pic;
}

Picture GaugeBg() {
  Picture pic(64, 32);
  auto box = [](Vec2 p) { return RoundBox(p, {32, 16}, {31.5f, 15.5f}, 14); };
  Fill(pic, box, {0, 0, 0, 0.55f});
  Fill(pic, [&](Vec2 p) { return std::abs(box(p) + 1.5f) - 1.25f; }, {1, 1, 1, 0.85f});
  return pic;
}

Picture WhiteSquare() {
  Picture pic(8, 8);
  // Written directly rather than through a shape, so the border texels are full white too.
  for (Vec4& v : pic.px) v = Vec4(1);
  return pic;
}

Picture Replay() {
  const Vec2 c(64, 64);
  const float radius = 38, gapFrom = 55, gapTo = 110;
  // The wedge's sides are 90 long, so its far edge passes about 80 from the centre, well beyond
  // the ring; a short wedge would leave part of the ring uncut.
  const std::vector<Vec2> wedge = {c, c + Rotate({90, 0}, gapFrom), c + Rotate({90, 0}, gapTo)};
  const Vec2 end = c + Rotate({radius, 0}, gapFrom);
  const Vec2 radial = glm::normalize(end - c), tangent(-radial.y, radial.x);
  const std::vector<Vec2> head = {end + tangent * 24.0f, end + radial * 19.0f, end - radial * 19.0f};
  // The head is joined after the wedge has been cut from the ring, so the cut takes nothing off
  // the arrow. Subtracting 2 grows the triangle by that much and rounds its corners.
  return Icon([=](Vec2 p) { return std::min(std::max(Ring(p, c, radius, 12), -Polygon(p, wedge)), Polygon(p, head) - 2); });
}

Picture Gear() {
  const Vec2 c(64, 64);
  return Icon([=](Vec2 p) {
    float d = Circle(p, c, 36);
    // Instead of turning the tooth, the point is turned back by i * 45 degrees and tested against
    // one tooth. That tooth spans 29 to 55 from the centre, overlapping the disc of radius 36 so
    // no seam shows.
    for (int i = 0; i < 8; ++i) d = std::min(d, RoundBox(Rotate(p - c, -45.0f * static_cast<float>(i)), {0, 42}, {10, 13}, 3));
    return std::max(d, -Circle(p, c, 15));
  });
}

// Shapes are signed distances, negative inside: min joins two, max keeps what they share, and max
// with a negated shape cuts that shape out. Coordinates have y pointing up, with (64, 64) the
// middle of an icon. The order here is the order of packing.
void AddIcons(std::vector<std::pair<std::string, Picture>>& out) {
  out.emplace_back("icon_pause", Icon([](Vec2 p) {
    return std::min(RoundBox(p, {44, 64}, {13, 40}, 6), RoundBox(p, {84, 64}, {13, 40}, 6));
  }));
  out.emplace_back("icon_back", Icon([](Vec2 p) {
    return std::min({Segment(p, {36, 64}, {100, 64}, 9), Segment(p, {36, 64}, {68, 96}, 9), Segment(p, {36, 64}, {68, 32}, 9)});
  }));
  out.emplace_back("icon_close", Icon([](Vec2 p) {
    return std::min(Segment(p, {34, 34}, {94, 94}, 10), Segment(p, {34, 94}, {94, 34}, 10));
  }));
  out.emplace_back("icon_play", Icon([](Vec2 p) { return Polygon(p, {{46, 32}, {46, 96}, {98, 64}}) - 6; }));
  out.emplace_back("icon_home", Icon([](Vec2 p) {
    const float house = std::min(Polygon(p, {{64, 114}, {12, 66}, {116, 66}}) - 2, RoundBox(p, {64, 44}, {36, 30}, 3));
    return std::max(house, -RoundBox(p, {64, 28}, {11, 16}, 3));
  }));
  out.emplace_back("icon_replay", Replay());
  out.emplace_back("icon_options", Gear());
  out.emplace_back("icon_shop", Icon([](Vec2 p) {
    // 82 - p.y is negative above y = 82, so max keeps the upper half of the ring as the handle.
    const float handle = std::max(Ring(p, {64, 82}, 22, 8), 82 - p.y);
    return std::min(RoundBox(p, {64, 50}, {42, 34}, 8), handle);
  }));
  out.emplace_back("icon_leaderboard", Icon([](Vec2 p) {
    return std::min({RoundBox(p, {32, 44}, {15, 24}, 4), RoundBox(p, {64, 58}, {15, 38}, 4), RoundBox(p, {96, 34}, {15, 14}, 4)});
  }));
  out.emplace_back("icon_more", Icon([](Vec2 p) {
    return std::min({Circle(p, {30, 64}, 12), Circle(p, {64, 64}, 12), Circle(p, {98, 64}, 12)});
  }));
  out.emplace_back("icon_video", Icon([](Vec2 p) {
    return std::max(RoundBox(p, {64, 64}, {50, 36}, 12), -(Polygon(p, {{54, 46}, {54, 82}, {84, 64}}) - 1));
  }));
  out.emplace_back("arrow_left", Icon([](Vec2 p) { return Polygon(p, {{90, 20}, {90, 108}, {30, 64}}) - 6; }));
  out.emplace_back("arrow_right", Icon([](Vec2 p) { return Polygon(p, {{38, 20}, {98, 64}, {38, 108}}) - 6; }));
  out.emplace_back("icon_lock", Icon([](Vec2 p) {
    const float shackle = std::max(Ring(p, {64, 78}, 24, 11), 70 - p.y);
    const float body = std::max(RoundBox(p, {64, 44}, {38, 30}, 8), -Circle(p, {64, 48}, 8));
    return std::min(shackle, std::max(body, -RoundBox(p, {64, 34}, {3.5f, 10}, 2)));
  }));
  out.emplace_back("icon_plus", Icon([](Vec2 p) {
    return std::min(RoundBox(p, {64, 64}, {44, 12}, 6), RoundBox(p, {64, 64}, {12, 44}, 6));
  }));
  out.emplace_back("icon_sound", Icon([](Vec2 p) {
    const float speaker = Polygon(p, {{18, 48}, {18, 80}, {40, 80}, {66, 104}, {66, 24}, {40, 48}}) - 2;
    const float waves = std::min(Ring(p, {66, 64}, 22, 8), Ring(p, {66, 64}, 44, 8));
    // The last term keeps the rings where x exceeds 74 + 0.55 * |y - 64|, a cone opening to the
    // right: 20 above the middle, the arcs begin at x = 85.
    return std::min(speaker, std::max(waves, 74 - p.x + std::abs(p.y - 64) * 0.55f));
  }));
  out.emplace_back("icon_music", Icon([](Vec2 p) {
    const float heads = std::min(Circle(p, {38, 34}, 16), Circle(p, {92, 44}, 16));
    const float stems = std::min(RoundBox(p, {51, 70}, {4, 38}, 2), RoundBox(p, {105, 80}, {4, 38}, 2));
    return std::min({heads, stems, Polygon(p, {{47, 100}, {109, 114}, {109, 100}, {47, 86}})});
  }));
  out.emplace_back("icon_gift", Icon([](Vec2 p) {
    const float box = std::min(RoundBox(p, {64, 46}, {40, 32}, 5), RoundBox(p, {64, 84}, {46, 10}, 4));
    const float ribbon = std::min(RoundBox(p, {64, 60}, {7, 46}, 1), std::min(Ring(p, {48, 104}, 11, 7), Ring(p, {80, 104}, 11, 7)));
    // A strip 12 to each side is cleared from the box before the ribbon, 7 to each side, goes in.
    // The gap of 5 keeps the ribbon visible in a single colour.
    return std::min(std::max(box, -RoundBox(p, {64, 60}, {12, 50}, 1)), ribbon);
  }));
}

// =============================================================================
// [SECTION] The atlas: packing and lookup
// =============================================================================

struct Atlas {
  // Filled by Paint alone and not changed after it, so the pointers and references TryFind and
  // Find hand out stay valid. The first entry is "white", which Find falls back on.
  std::vector<UiSprite> sprites;
  // Empty means given up by ReleasePixels; UiSprites::pixels() fills it again.
  std::vector<uint8_t> pixels;
  LogOnce unknownLog;  // once per unknown name
};

// Packs left to right on shelves as high as their tallest picture. The pen and shelf height belong
// to the caller and carry over between calls. Icons 128 wide advance 130 from 2, so seven fit on a
// shelf and the eighth starts another.
void Place(Atlas& atlas, const std::string& name, const Picture& pic, int& penX, int& penY, int& shelfH,
           std::array<float, 4> border = {0, 0, 0, 0}) {
  constexpr int kPad = 2, S = UiSprites::kAtlasSize;
  if (penX + pic.w + kPad > S) {
    penX = kPad;
    penY += shelfH + kPad;
    shelfH = 0;
  }
  if (penY + pic.h + kPad > S) {
    // The picture gets no entry, so Find later treats its name as unknown. The pen is kept, and a
    // lower picture may still fit.
    Log::Error("interface sprites: the atlas is full at \"%s\"", name.c_str());
    return;
  }
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const Vec4 v = pic.px[static_cast<size_t>(y * pic.w + x)];
      uint8_t* d = &atlas.pixels[static_cast<size_t>(((penY + y) * S + penX + x) * 4)];
      // Clamped before the cast, as a float outside the byte's range has no defined result; the
      // added 0.5 rounds to nearest, so 0.5 becomes 128.
      for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(std::clamp(v[k], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  UiSprite s;
  s.name = name;
  s.x = penX;
  s.y = penY;
  s.width = pic.w;
  s.height = pic.h;
  // Plain squares sample their middle so filtering never reaches the padding.
  const float inset = (name == "white") ? 2.0f : 0.0f;
  const float atlasPx = static_cast<float>(S);
  // Atlas rows run downwards, so the bottom left corner has the larger v. "white" at (2, 2), 8 x 8
  // with inset 2, gets uvMin (4, 8) / 1024 and uvMax (8, 4) / 1024.
  s.uvMin = {(static_cast<float>(penX) + inset) / atlasPx, (static_cast<float>(penY + pic.h) - inset) / atlasPx};
  s.uvMax = {(static_cast<float>(penX + pic.w) - inset) / atlasPx, (static_cast<float>(penY) + inset) / atlasPx};
  for (int k = 0; k < 4; ++k) s.border[k] = border[static_cast<size_t>(k)];
  s.plain = name == "white";
  if (border[0] + border[1] + border[2] + border[3] > 0) {
    // A 9-slice whose middle is white all over (a border's width from every
    // edge, and a texel more for filtering) draws that piece as a plain fill.
    const int x0 = static_cast<int>(border[0]) - 1, x1 = pic.w - static_cast<int>(border[2]) + 1;
    const int y0 = static_cast<int>(border[3]) - 1, y1 = pic.h - static_cast<int>(border[1]) + 1;  // rows from the top
    // For "rounded", 64 x 64 with borders of 28, columns and rows 27 to 36 are examined. A zero
    // border on one side makes its start -1 or its end too large, and the sprite is then drawn as
    // textured instead of reading outside it.
    bool white = x0 >= 0 && y0 >= 0 && x1 <= pic.w && y1 <= pic.h && x0 < x1 && y0 < y1;
    for (int y = y0; white && y < y1; ++y)
      for (int x = x0; white && x < x1; ++x) {
        const uint8_t* d = &atlas.pixels[static_cast<size_t>(((penY + y) * S + penX + x) * 4)];
        white = d[0] == 255 && d[1] == 255 && d[2] == 255 && d[3] == 255;
      }
    s.plainMiddle = white;
  }
  atlas.sprites.push_back(std::move(s));
  penX += pic.w + kPad;
  shelfH = std::max(shelfH, pic.h);
}

// The pictures others registered, in order; closed once painting begins.
std::vector<std::pair<std::string, UiSprites::Painter>>& Registered() {
  // A local static is built on first call, so Register also works from another file's static
  // initialiser.
  static std::vector<std::pair<std::string, UiSprites::Painter>> list;
  return list;
}
// Set on the calling thread before painting starts. It closes Registered(), which the worker reads
// without a lock.
bool& PaintingBegun() {
  static bool begun = false;
  return begun;
}

// Every picture drawn from shapes alone (no font, no log): safe to paint on
// another thread.
struct Shapes {
  std::vector<std::pair<std::string, Picture>> big;
  std::vector<Picture> segmentDigits;
};

Shapes PaintShapes() {
  Shapes out;
  auto& big = out.big;
  // The first four must keep this order: Paint matches them to their borders by index, and "white"
  // has to be first for Find's fallback. Engine icons and registered pictures follow.
  big.emplace_back("white", WhiteSquare());
  big.emplace_back("rounded", Sliceable(64, 64, 24, kWhite));
  big.emplace_back("gauge_bg", GaugeBg());
  big.emplace_back("gauge_fill", Sliceable(64, 32, 12, kWhite));
  big.emplace_back("circle", Icon([](Vec2 p) { return Circle(p, {64, 64}, 62); }));
  big.emplace_back("ring", Icon([](Vec2 p) { return Ring(p, {64, 64}, 56, 8); }));
  AddIcons(big);
  for (const auto& [name, paint] : Registered()) big.emplace_back(name, paint());
  for (int d = 0; d < 10; ++d) out.segmentDigits.push_back(SegmentDigit(d));
  return out;
}

// Holds the worker's result until Paint takes it. If nobody does, the future's destructor at exit
// waits for the worker.
std::future<Shapes>& ShapesAhead() {
  static std::future<Shapes> ahead;
  return ahead;
}

constexpr size_t kSliced = 4;  // the first pictures, before the first full shelf

Atlas Paint() {
  // get() waits for the worker and leaves the future invalid, so a later Paint, run to restore
  // released pixels, paints the shapes on its own thread.
  Shapes shapes = ShapesAhead().valid() ? ShapesAhead().get() : PaintShapes();
  Atlas atlas;
  atlas.pixels.assign(static_cast<size_t>(UiSprites::kAtlasSize * UiSprites::kAtlasSize * 4), 0);
  int penX = 2, penY = 2, shelfH = 0;
  // One row for each of the first kSliced pictures, in the order left, bottom, right, top. "white"
  // is not sliced and has zeros, which also serve the rest.
  const std::array<float, 4> borders[kSliced] = {{0, 0, 0, 0}, {28, 28, 28, 28}, {16, 15, 16, 15}, {14, 14, 14, 14}};
  for (size_t i = 0; i < shapes.big.size(); ++i) {
    // A pen at the atlas's right edge makes Place wrap. The sliced shelf is 64 high, so the icons
    // start at y = 2 + 64 + 2 = 68.
    if (i == kSliced) penX = 1024;  // next shelf
    Place(atlas, shapes.big[i].first, shapes.big[i].second, penX, penY, shelfH, i < kSliced ? borders[i] : borders[0]);
  }

  std::vector<Picture> fontDigits;
  if (!FontDigits(fontDigits)) {
    Log::Warn("interface sprites: DejaVu Sans Bold cannot be opened; digit_a uses the segment style");
    fontDigits = shapes.segmentDigits;
  }
  // Wraps again, so digits begin their own shelf. Both styles are 64 x 96, so the packing is the
  // same whether or not the font opened. Fifteen fit across, and digit_b_5 starts the next shelf.
  penX = 1024;
  for (int d = 0; d < 10; ++d) Place(atlas, "digit_a_" + std::to_string(d), fontDigits[static_cast<size_t>(d)], penX, penY, shelfH);
  for (int d = 0; d < 10; ++d)
    Place(atlas, "digit_b_" + std::to_string(d), shapes.segmentDigits[static_cast<size_t>(d)], penX, penY, shelfH);
  return atlas;
}

Atlas& Get() {
  // The comma sets the flag before Paint runs, and the static makes this happen once. A painter
  // must not look up sprites: that would enter this initialisation again while it is running.
  static Atlas atlas = (PaintingBegun() = true, Paint());
  return atlas;
}

}  // namespace

void UiSprites::Register(std::string name, Painter painter) {
  if (PaintingBegun()) {
    Log::Error("interface sprites: \"%s\" is registered after painting began; not drawn", name.c_str());
    return;
  }
  // Only registered names are compared. A replaced painter keeps its place in the list, and with
  // it the packing order.
  for (auto& [known, paint] : Registered())
    if (known == name) {
      paint = std::move(painter);  // registered again: the later painter
      return;
    }
  Registered().emplace_back(std::move(name), std::move(painter));
}

void UiSprites::PaintAhead() {
  PaintingBegun() = true;
  // launch::async forces a real thread; the default policy could put the work off until get(). A
  // second call while a result is waiting starts nothing.
  if (!ShapesAhead().valid()) ShapesAhead() = std::async(std::launch::async, PaintShapes);
}

const UiSprite* UiSprites::TryFind(std::string_view name) {
  // A linear search, where the first of equal names wins. The first call of all paints the atlas
  // and may take noticeably longer.
  for (const UiSprite& s : Get().sprites)
    if (s.name == name) return &s;
  return nullptr;
}

const UiSprite& UiSprites::Find(std::string_view name) {
  if (const UiSprite* s = TryFind(name)) return *s;
  Atlas& a = Get();
  // A string_view need not end in a zero byte, so its length is passed along with the text.
  a.unknownLog.WarnFor(name, "interface: no sprite \"%.*s\"; drawn plain white", static_cast<int>(name.size()),
                       name.data());
  return a.sprites.front();
}

const std::vector<UiSprite>& UiSprites::all() { return Get().sprites; }

const std::vector<uint8_t>& UiSprites::pixels() {
  Atlas& a = Get();
  // Only the pixels are taken from the new atlas; the sprites stay as they are, so pointers to
  // them survive. This costs a whole paint, font digits included.
  if (a.pixels.empty()) a.pixels = Paint().pixels;  // given up after an upload: painted again, the same
  return a.pixels;
}

// Swapping with an empty vector returns the memory, which clear() would keep as capacity.
// References got earlier from pixels() must no longer be read for data.
void UiSprites::ReleasePixels() { std::vector<uint8_t>().swap(Get().pixels); }

Color UiSprites::ColorAt(const UiSprite& s, float fx, float fy) {
  // The clamp brings fx = 1 back to the last column: with width 64, 64 becomes 63. Below, 1 - fy
  // turns a height from the bottom into a row from the top.
  const int x = s.x + std::clamp(static_cast<int>(fx * static_cast<float>(s.width)), 0, s.width - 1);
  const int y = s.y + std::clamp(static_cast<int>((1 - fy) * static_cast<float>(s.height)), 0, s.height - 1);
  const uint8_t* p = &pixels()[static_cast<size_t>((y * kAtlasSize + x) * 4)];
  const float a = p[3] / 255.0f;
  // Nothing can be recovered from zero alpha, and dividing by it must be avoided. Otherwise the
  // division undoes the premultiplying: a colour byte of 128 at alpha 128 gives 1.
  if (a <= 0) return Color::Clear();
  return {p[0] / 255.0f / a, p[1] / 255.0f / a, p[2] / 255.0f / a, a};
}

}  // namespace dl
