/*
 * Paints the game's interface pictures from distance shapes and hands the painters to the sprite
 * atlas by name. A shape is a function of a point that is negative inside, so min joins shapes,
 * max with a negated shape cuts one out, and subtracting a number grows the outline by that many
 * pixels. Fill calls are layered: later ones cover earlier ones, so their order is part of each
 * picture. Coordinates have y pointing up.
 */
#include "game/GameSprites.h"

#include <algorithm>
#include <vector>

#include "engine/ui/UiPaint.h"
#include "engine/ui/UiSprites.h"

namespace dl::GameSprites {
namespace {

using namespace paint;

// The silhouette, grown by 2.5, goes down first in the outline colour, and three faces sharing the
// centre point cover all but its rim. The top face is mixed toward white, the left keeps 0.85 of
// the base colour and the right 0.6, so one base colour gives a lit cube.
Picture Cube(Color base) {
  Picture pic(128, 128);
  const Vec2 top(64, 122), ur(116, 92), lr(116, 34), bottom(64, 4), ll(12, 34), ul(12, 92), centre(64, 62);
  auto shade = [&](float k, float towardWhite) { return Shade(base, k, towardWhite); };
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
  // Ten corners at 36 degree steps close the circle, alternating radius 28 and 12, which makes
  // five points. Corner 0 is (0, 28) from the centre, so one point faces straight up.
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
    // Wheel wells of radius 17 are cut first and tyres of radius 11 added after, which leaves a
    // gap of 6 between tyre and body. At (50, 36), 14 from the left wheel's centre, the cut gives
    // 3 and the tyre gives 3, so the point stays empty. Adding the tyres before the cut would
    // remove them.
    return std::min(std::max(body, -wheels), tyres);
  });
}

// The start screen's car: the lobby's hatchback in the game's low-poly look,
// three-quarters from the front: flat-shaded facets of a bright body, dark
// glass, chunky wheels, a soft shadow.
Picture LowPolyCar() {
  Picture pic(256, 160);
  const Color body(1, 0.84f, 0.12f, 1);
  auto shade = [&](float k, float towardWhite) { return Shade(body, k, towardWhite); };
  const std::vector<Vec2> side = {{26, 36}, {232, 36}, {242, 70}, {14, 74}};
  const std::vector<Vec2> nose = {{4, 48}, {26, 36}, {14, 74}, {6, 76}};
  const std::vector<Vec2> hood = {{6, 76}, {14, 74}, {242, 70}, {228, 90}, {36, 96}};
  const std::vector<Vec2> glass = {{66, 95}, {210, 90}, {190, 136}, {98, 140}};
  const std::vector<Vec2> roof = {{98, 140}, {190, 136}, {182, 148}, {106, 151}};
  const Vec2 wheelA(66, 36), wheelB(196, 36);
  // The union of all parts gives one outline around the whole car with no dark lines between
  // facets. A part added to the car belongs here too, or it gets no outline.
  auto all = [&](Vec2 p) {
    return std::min({Polygon(p, side), Polygon(p, nose), Polygon(p, hood), Polygon(p, glass), Polygon(p, roof),
                     Circle(p, wheelA, 26), Circle(p, wheelB, 26)});
  };
  Fill(pic, [&](Vec2 p) { return RoundBox(p, {128, 14}, {122, 8}, 8); }, {0, 0, 0, 0.35f});
  Fill(pic, [&](Vec2 p) { return all(p) - 3; }, kOutline);
  Fill(pic, [&](Vec2 p) { return Polygon(p, side); }, shade(0.78f, 0));
  Fill(pic, [&](Vec2 p) { return Polygon(p, nose); }, shade(0.6f, 0));
  Fill(pic, [&](Vec2 p) { return Polygon(p, hood); }, shade(1, 0.3f));
  Fill(pic, [&](Vec2 p) { return Polygon(p, glass); }, {0.07f, 0.08f, 0.12f, 1});
  Fill(pic, [&](Vec2 p) { return Polygon(p, {{70, 97}, {132, 95}, {128, 136}, {100, 138}}); }, {0.2f, 0.24f, 0.32f, 1});
  Fill(pic, [&](Vec2 p) { return Segment(p, {138, 93}, {142, 137}, 3); }, shade(0.7f, 0));
  Fill(pic, [&](Vec2 p) { return Polygon(p, roof); }, shade(1, 0.45f));
  Fill(pic, [&](Vec2 p) { return Polygon(p, {{10, 60}, {30, 58}, {30, 68}, {11, 70}}); }, {1, 0.98f, 0.85f, 1});
  Fill(pic, [&](Vec2 p) { return Segment(p, {40, 54}, {226, 52}, 1.5f); }, shade(0.55f, 0));
  // The wheels come last so that they cover the lower edge of the body.
  for (const Vec2 w : {wheelA, wheelB}) {
    Fill(pic, [&](Vec2 p) { return Circle(p, w, 24); }, {0.06f, 0.06f, 0.08f, 1});
    Fill(pic, [&](Vec2 p) { return Circle(p, w, 11); }, {0.62f, 0.64f, 0.7f, 1});
    Fill(pic, [&](Vec2 p) { return Circle(p, w, 4); }, {0.3f, 0.3f, 0.34f, 1});
  }
  return pic;
}

Picture Booster() {
  return Icon([](Vec2 p) { return Polygon(p, {{76, 122}, {28, 56}, {60, 56}, {46, 6}, {100, 76}, {67, 76}}) - 1; });
}

}  // namespace

// The atlas gets painter functions, not finished pictures. The cubes need a small wrapper because
// their painter takes a colour.
void Register() {
  UiSprites::Register("blue_cube", [] { return Cube({0.016f, 0.965f, 1, 1}); });
  UiSprites::Register("red_cube", [] { return Cube({1, 0.43f, 0.79f, 1}); });
  UiSprites::Register("coin", Coin);
  UiSprites::Register("icon_garage", Garage);
  UiSprites::Register("icon_booster", Booster);
  UiSprites::Register("car_lowpoly", LowPolyCar);
}

}  // namespace dl::GameSprites
