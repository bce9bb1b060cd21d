// The interface's pictures, painted by code into one CPU atlas on first use
// (no image files), the shapes optionally ahead on a worker thread. Images name their sprite (an unknown name logs once and
// draws as "white"); the interface renderer uploads the atlas to GL.
//
// Premultiplied RGBA8.
//
// The engine's sprites (all white unless a colour is named, so an Image's
// colour tints them); the game registers its own (game/GameSprites.cpp):
//   white            plain square
//   rounded          rounded rectangle, 9-slice borders of 28 px (buttons, panels)
//   circle           disc
//   ring             circle outline
//   gauge_bg         dark translucent rounded bar with a light edge, 9-slice 16 px
//   gauge_fill       rounded bar, 9-slice 14 px
//   digit_a_0..9     bold digits with a dark outline (64 x 96)
//   digit_b_0..9     italic seven-segment digits with a dark outline (64 x 96)
//   icon_pause, icon_back, icon_close, icon_play, icon_home,
//   icon_replay, icon_options, icon_shop, icon_leaderboard,
//   icon_more, icon_video, icon_lock, icon_plus,
//   icon_sound, icon_music, icon_gift           128 x 128 icons
//   arrow_left, arrow_right                     128 x 128 triangles
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiPaint.h"

namespace dl {

struct UiSprite {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // atlas pixels, y from the top row
  Vec2 uvMin{0, 0};                         // atlas point at the sprite's bottom left
  Vec2 uvMax{0, 0};                         // atlas point at its top right
  float border[4] = {0, 0, 0, 0};           // 9-slice: left, bottom, right, top, pixels
  bool plain = false;                       // "white": white all over, drawn as a fill with no texture read
  bool plainMiddle = false;                 // a 9-slice whose middle piece is white all over, drawn likewise
};

class UiSprites {
 public:
  static constexpr int kAtlasSize = 1024;  // pixels, square

  // Paints one picture from shapes alone (paint::), on any thread.
  using Painter = std::function<paint::Picture()>;
  // Adds a sprite `name` painted by `painter` to the atlas; call it at
  // start-up, before the first use or PaintAhead (later, it logs an error
  // and the sprite is not drawn).
  static void Register(std::string name, Painter painter);

  // Starts painting the pictures drawn from shapes on a worker thread, so the
  // first use (which finishes the atlas) waits less; call it before opening
  // the window. Painting touches nothing else; the font digits and the packing
  // stay on the thread of the first use.
  static void PaintAhead();

  // The sprite of that name; unknown names log a warning once and give "white".
  static const UiSprite& Find(std::string_view name);
  // nullptr for an unknown name, silently.
  static const UiSprite* TryFind(std::string_view name);
  static const std::vector<UiSprite>& all();
  // Premultiplied RGBA8, kAtlasSize x kAtlasSize, top row first; painted
  // again if it was given up.
  static const std::vector<uint8_t>& pixels();
  // Gives up the CPU copy of the pixels (4 MB) once the GPU holds them; the
  // sprites' places stay.
  static void ReleasePixels();
  // The straight (not premultiplied) colour at a point of a sprite, given as
  // fractions of its width and height from its bottom left.
  static Color ColorAt(const UiSprite& s, float fx, float fy);
};

}  // namespace dl
