#include "game/GameSprites.h"

#include <algorithm>
#include <vector>

#include "engine/ui/UiPaint.h"
#include "engine/ui/UiSprites.h"

namespace dl::GameSprites {
namespace {

using namespace paint;

Picture Cube(Color base) {
  Picture pic(128, 128);
  const Vec2 top(64, 122), ur(116, 92), lr(116, 34), bottom(64, 4), ll(12, 34), ul(12, 92), centre(64, 62);
  auto shade = [&](float k, float towardWhite) {
    return Color(std::min(1.0f, base.r * k + (1 - base.r * k) * towardWhite),
                 std::min(1.0f, base.g * k + (1 - base.g * k) * towardWhite),
                 std::min(1.0f, base.b * k + (1 - base.b * k) * towardWhite), 1);
  };
  const std::vector<Vec2> hex = {top, ur, lr, bottom, ll, ul};
  Fill(pic, [&](Vec2 p) { return Polygon(p, hex) - 2.5f; }, kOutline);
  Fill(pic, [&](Vec2 p) { return Polygon(p, {ul, top, ur, centre}); }, shade(1, 0.4f));
  Fill(pic, [&](Vec2 p) { return Polygon(p, {ul, centre, bottom, ll}); }, shade(0.85f, 0));
  Fill(pic, [&](Vec2 p) { return Polygon(p, {centre, ur, lr, bottom}); }, shade(0.6f, 0));
  const Color edge(1, 1, 1, 0.45f);
  Fill(pic, [&](Vec2 p) { return std::min({Segment(p, centre, ul, 1), Segment(p, centre, ur, 1), Segment(p, centre, bottom, 1)}); }, edge);
  return pic;
}

Picture Coin() {
  Picture pic(128, 128);
  const Vec2 c(64, 64);
  Fill(pic, [&](Vec2 p) { return Circle(p, c, 60); }, {0.55f, 0.35f, 0.02f, 1});
  Fill(pic, [&](Vec2 p) { return Circle(p, c, 55); }, {1, 0.78f, 0.16f, 1});
  Fill(pic, [&](Vec2 p) { return Ring(p, c, 41, 5); }, {0.85f, 0.58f, 0.06f, 1});
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float r = (i % 2 == 0) ? 28.0f : 12.0f;
    star.push_back(c + Rotate({0, r}, -36.0f * static_cast<float>(i)));
  }
  Fill(pic, [&](Vec2 p) { return Polygon(p, star); }, {1, 0.92f, 0.55f, 1});
  Fill(pic, [&](Vec2 p) { return std::max(Circle(p, c + Vec2(-20, 22), 14), -Circle(p, c, 55)); }, {1, 1, 1, 0.35f});
  return pic;
}

Picture Garage() {
  const std::vector<Vec2> cabin = {{34, 66}, {48, 92}, {82, 92}, {98, 66}};
  return Icon([=](Vec2 p) {
    const float body = std::min(RoundBox(p, {64, 52}, {52, 17}, 10), Polygon(p, cabin) - 3);
    const float wheels = std::min(Circle(p, {36, 36}, 17), Circle(p, {92, 36}, 17));
    const float tyres = std::min(Circle(p, {36, 36}, 11), Circle(p, {92, 36}, 11));
    return std::min(std::max(body, -wheels), tyres);
  });
}

Picture Booster() {
  return Icon([](Vec2 p) { return Polygon(p, {{76, 122}, {28, 56}, {60, 56}, {46, 6}, {100, 76}, {67, 76}}) - 1; });
}

}  // namespace

void Register() {
  UiSprites::Register("blue_cube", [] { return Cube({0.016f, 0.965f, 1, 1}); });
  UiSprites::Register("red_cube", [] { return Cube({1, 0.43f, 0.79f, 1}); });
  UiSprites::Register("coin", Coin);
  UiSprites::Register("icon_garage", Garage);
  UiSprites::Register("icon_booster", Booster);
}

}  // namespace dl::GameSprites
