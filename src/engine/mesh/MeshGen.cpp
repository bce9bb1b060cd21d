// [SECTION] Face builder
// [SECTION] Box, tower, plane, wedge
// [SECTION] Cylinder, cone
// [SECTION] Prism (profile extrusion)
// [SECTION] Ribbon
// [SECTION] Dispatch and the shared cache
#include "engine/mesh/MeshGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>


namespace dl {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kMaxProfilePoints = 256;     // prism profiles are clipped into ears: keep them small
constexpr size_t kMaxRibbonCells = 2000000;   // rows x columns of one ribbon
// How far a tower's walls sit behind its windows (world units): clear of the
// depth buffer's resolution at the far clip, too small to see.
constexpr float kWindowDepth = 0.1f;

// =============================================================================
// [SECTION] Face builder
// =============================================================================

// Appends flat faces. Each face is given with an outward hint; the winding is
// turned to agree with it, so shapes only need to know where "out" is.
class Builder {
 public:
  // Keeps a reference, so the mesh must outlive the builder.
  explicit Builder(Mesh& m) : m_(m) {}

  // The cross product gives the face normal for the winding as passed. For (0,0,0), (1,0,0),
  // (0,0,1) it is (0,-1,0); with an upward hint the dot product is -1, so b and c swap and the
  // normal becomes (0,1,0).
  void Tri(Vec3 a, Vec3 b, Vec3 c, const Color& col, const Vec3& hint) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The length is twice the triangle's area. Dropping slivers here also keeps the division below
    // away from zero.
    if (len < 1e-9f) return;  // degenerate
    if (glm::dot(n, hint) < 0) {
      std::swap(b, c);
      n = -n;
    }
    const Vec3 p[3] = {a, b, c};
    Emit(p, 3, n / len, col);
  }

  // Corners go around the face in order, either way. The whole quad gets one normal, so the four
  // corners should lie in one plane.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& col, const Vec3& hint) {
    Vec3 n = glm::cross(b - a, c - a);
    // When a, b and c are in line or two of them coincide, the other half of the quad supplies the
    // normal. A quad with both halves collapsed is dropped.
    if (glm::length(n) < 1e-9f) n = glm::cross(c - a, d - a);
    const float len = glm::length(n);
    if (len < 1e-9f) return;
    if (glm::dot(n, hint) < 0) {
      // Swapping the two corners next to a reverses the direction of travel and keeps the outline
      // intact.
      std::swap(b, d);
      n = -n;
    }
    const Vec3 p[4] = {a, b, c, d};
    Emit(p, 4, n / len, col);
  }

 private:
  // Each face gets its own vertices, because neighbouring flat faces need different normals at a
  // shared corner.
  void Emit(const Vec3* p, int n, const Vec3& normal, const Color& col) {
    const auto base = static_cast<uint32_t>(m_.positions.size());
    for (int i = 0; i < n; ++i) {
      m_.positions.push_back(p[i]);
      m_.normals.push_back(normal);
      m_.colors.push_back(col);
    }
    // A fan from the first corner: four corners give triangles 0,1,2 and 0,2,3, offset by base.
    // The outline must be convex for this to hold.
    for (int i = 1; i + 1 < n; ++i) {
      m_.indices.push_back(base);
      m_.indices.push_back(base + static_cast<uint32_t>(i));
      m_.indices.push_back(base + static_cast<uint32_t>(i + 1));
    }
  }
  Mesh& m_;
};

// Alpha is left alone. A factor above 1 brightens, and channels that pass 1 are clamped when
// packed into a VertexColor.
Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Returns false so that a builder can report and leave in one statement. A null error is allowed
// and loses only the text.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Flat shapes pass needY as false, and their height may then be anything.
bool PositiveSize(const MeshSpec& s, bool needY, std::string* error) {
  if (s.size.x > 0 && s.size.z > 0 && (!needY || s.size.y > 0)) return true;
  return Fail(error, "shape \"" + s.shape + "\" needs a positive size");
}

// =============================================================================
// [SECTION] Box, tower, plane, wedge
// =============================================================================

// One wall of a box, split into horizontal strips: ys are the strip bounds from
// bottom to top, window[i] marks strip i as a window strip (inset at the corners).
void Wall(Builder& b, const Vec3& centre, const Vec3& n, float halfWidth, const std::vector<float>& ys,
          const std::vector<bool>& window, const Color& wall, const Color& glass) {
  // Runs along the wall at right angles to its normal: n = (1,0,0) gives (0,0,-1).
  const Vec3 side = glm::cross(Vec3(0, 1, 0), n);  // horizontal, along the wall
  // The corner margin is 12% of the half width, capped at 0.8: a half width of 5 gives 0.6, and 10
  // gives 0.8 instead of 1.2.
  const float margin = std::min(0.12f * halfWidth, 0.8f);
  // Strip i lies between ys[i] and ys[i + 1], so window needs one entry fewer than ys.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const Vec3 lo = centre + Vec3(0, ys[i], 0), hi = centre + Vec3(0, ys[i + 1], 0);
    auto strip = [&](float from, float to, const Color& c) {
      b.Quad(lo + side * from, lo + side * to, hi + side * to, hi + side * from, c, n);
    };
    // A window strip becomes wall, glass, wall, so the glass never reaches the corner of the
    // building.
    if (window[i]) {
      strip(-halfWidth, -halfWidth + margin, wall);
      strip(-halfWidth + margin, halfWidth - margin, glass);
      strip(halfWidth - margin, halfWidth, wall);
    } else {
      strip(-halfWidth, halfWidth, wall);
    }
  }
}

// The window strips of one wall alone (as Wall draws them, without the wall).
void Windows(Builder& b, const Vec3& centre, const Vec3& n, float halfWidth, const std::vector<float>& ys,
             const std::vector<bool>& window, const Color& glass) {
  const Vec3 side = glm::cross(Vec3(0, 1, 0), n);
  // Must match the margin in Wall for both to place the glass alike.
  const float margin = std::min(0.12f * halfWidth, 0.8f);
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    if (!window[i]) continue;
    const Vec3 lo = centre + Vec3(0, ys[i], 0), hi = centre + Vec3(0, ys[i + 1], 0);
    const float from = -halfWidth + margin, to = halfWidth - margin;
    b.Quad(lo + side * from, lo + side * to, hi + side * to, hi + side * from, glass, n);
  }
}

// h holds half sizes, and ys are heights measured from the box's centre. The top has a colour of
// its own and the underside is darkened to 70%.
void BoxFaces(Builder& b, const Vec3& h, const Color& sides, const Color& top, const std::vector<float>& ys,
              const std::vector<bool>& window, const Color& glass) {
  const Vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
  b.Quad(y - x - z, y + x - z, y + x + z, y - x + z, top, Vec3(0, 1, 0));
  b.Quad(-y - x - z, -y + x - z, -y + x + z, -y - x + z, Shade(sides, 0.7f), Vec3(0, -1, 0));
  // A wall facing x spans z and one facing z spans x, hence the crossed half widths.
  Wall(b, x, Vec3(1, 0, 0), h.z, ys, window, sides, glass);
  Wall(b, -x, Vec3(-1, 0, 0), h.z, ys, window, sides, glass);
  Wall(b, z, Vec3(0, 0, 1), h.x, ys, window, sides, glass);
  Wall(b, -z, Vec3(0, 0, -1), h.x, ys, window, sides, glass);
}

bool BuildBox(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, true, error)) return false;
  const Vec3 h = s.size * 0.5f;
  // Two heights make one strip per wall, and with no window strip the glass colour goes unused.
  BoxFaces(b, h, s.color, s.color, {-h.y, h.y}, {false}, s.color2);
  return true;
}

bool BuildTower(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, true, error)) return false;
  const Vec3 h = s.size * 0.5f;
  // bands is the number of floors, split the share of each floor that is glass, and lift the
  // height of the windowless base. A split outside 0 to 1, or equal to either, becomes 0.4.
  const int floors = std::clamp(s.bands, 0, 200);
  const float share = (s.split > 0 && s.split < 1) ? s.split : 0.4f;
  const float base = std::clamp(s.lift, 0.0f, s.size.y);
  std::vector<float> ys{-h.y};
  std::vector<bool> window;
  // The base gets a strip of its own only when there are floors above it to separate it from.
  if (base > 0 && floors > 0) {
    ys.push_back(-h.y + base);
    window.push_back(false);
  }
  // A lift as tall as the tower leaves floors of no height, and their window quads are dropped as
  // degenerate.
  const float fh = floors > 0 ? (s.size.y - base) / static_cast<float>(floors) : s.size.y;
  for (int f = 0; f < floors; ++f) {
    // The window sits in the middle of its floor. With floors 4 high and a share of 0.4, glass
    // runs from 1.2 to 2.8 above the floor's start. The wall above it joins the lower wall of the
    // next floor in one strip, here 2.8 to 5.2.
    const float y0 = -h.y + base + fh * static_cast<float>(f);
    ys.push_back(y0 + fh * (1 - share) * 0.5f);
    window.push_back(false);
    ys.push_back(y0 + fh * (1 + share) * 0.5f);
    window.push_back(true);
  }
  // Closes the last strip, from the top window to the roof.
  ys.push_back(h.y);
  window.push_back(false);
  // Without floors there are no windows to set the walls behind, so an ordinary box with a darker
  // roof is enough.
  if (floors == 0) {
    BoxFaces(b, h, s.color, Shade(s.color, 0.8f), ys, window, s.color2);
    return true;
  }
  // The window strips lie on the tower's faces and each wall is one quad set
  // back behind them by kWindowDepth, rather than a wall cut into strips
  // around every window: a quarter of the vertices for the same picture. The
  // windows come first, so the wall behind them fails the depth test early.
  const Vec3 x(h.x, 0, 0), z(0, 0, h.z);
  // Centre, outward normal and half width of each wall, shared by the window pass and the wall
  // pass so the two stay aligned.
  const struct {
    Vec3 centre, n;
    float halfWidth;
  } walls[] = {{x, {1, 0, 0}, h.z}, {-x, {-1, 0, 0}, h.z}, {z, {0, 0, 1}, h.x}, {-z, {0, 0, -1}, h.x}};
  for (const auto& w : walls) Windows(b, w.centre, w.n, w.halfWidth, ys, window, s.color2);
  const Vec3 y(0, h.y, 0);
  b.Quad(y - x - z, y + x - z, y + x + z, y - x + z, Shade(s.color, 0.8f), Vec3(0, 1, 0));
  b.Quad(-y - x - z, -y + x - z, -y + x + z, -y - x + z, Shade(s.color, 0.7f), Vec3(0, -1, 0));
  const std::vector<float> whole{-h.y, h.y};
  const std::vector<bool> plain{false};
  for (const auto& w : walls)
    Wall(b, w.centre - w.n * kWindowDepth, w.n, w.halfWidth, whole, plain, s.color, s.color2);
  return true;
}

// A single face looking up, at y = 0. size.y plays no part.
bool BuildPlane(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, false, error)) return false;
  const float hx = s.size.x * 0.5f, hz = s.size.z * 0.5f;
  b.Quad({-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}, s.color, Vec3(0, 1, 0));
  return true;
}

// A ramp that rises from the bottom edge at -z to the top edge at +z.
bool BuildWedge(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, true, error)) return false;
  const Vec3 h = s.size * 0.5f;
  const Vec3 fl(-h.x, -h.y, -h.z), fr(h.x, -h.y, -h.z);           // front bottom edge
  const Vec3 bl(-h.x, -h.y, h.z), br(h.x, -h.y, h.z);             // back bottom edge
  const Vec3 tl(-h.x, h.y, h.z), tr(h.x, h.y, h.z);               // back top edge
  b.Quad(fl, fr, br, bl, Shade(s.color, 0.7f), Vec3(0, -1, 0));
  b.Quad(bl, br, tr, tl, s.color, Vec3(0, 0, 1));
  // The hint is the slope's own normal: the surface climbs 2h.y over 2h.z, so up by h.z and back
  // by h.y is square to it.
  b.Quad(fl, fr, tr, tl, s.color, Vec3(0, h.z, -h.y));
  b.Tri(fl, bl, tl, s.color, Vec3(-1, 0, 0));
  b.Tri(fr, br, tr, s.color, Vec3(1, 0, 0));
  return true;
}

// =============================================================================
// [SECTION] Cylinder, cone
// =============================================================================

int Sides(const MeshSpec& s) { return std::clamp(s.segments, 3, 64); }

// The axis runs along z, and x and y may differ to give an ellipse. segments is held to 3 to 64
// sides.
bool BuildCylinder(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, true, error)) return false;
  const int n = Sides(s);
  const float rx = s.size.x * 0.5f, ry = s.size.y * 0.5f, hz = s.size.z * 0.5f;
  const float hub = std::clamp(s.hub, 0.0f, 1.0f);
  auto at = [&](int i, float r, float z) {
    // The modulo brings i = n back to angle 0, so the last side ends on exactly the same point as
    // the first began.
    const float a = 2 * kPi * static_cast<float>(i % n) / static_cast<float>(n);
    return Vec3(rx * r * std::cos(a), ry * r * std::sin(a), z);
  };
  for (int i = 0; i < n; ++i) {
    // The middle of the side, seen from the axis, points outward and serves as the hint.
    const Vec3 mid = (at(i, 1, 0) + at(i + 1, 1, 0)) * 0.5f;
    b.Quad(at(i, 1, -hz), at(i + 1, 1, -hz), at(i + 1, 1, hz), at(i, 1, hz), s.color, mid);
    for (float z : {-hz, hz}) {
      // Does double duty as the centre of the end cap and as its outward direction.
      const Vec3 out(0, 0, z);
      // hub is the radius of the inner disc as a share of the whole. At 0 the cap is plain, in
      // between it is a ring around a disc of the second colour, and at 1 the disc covers the cap
      // and the ring is skipped.
      if (hub <= 0) {
        b.Tri(out, at(i, 1, z), at(i + 1, 1, z), s.color, out);
        continue;
      }
      if (hub < 1) b.Quad(at(i, hub, z), at(i + 1, hub, z), at(i + 1, 1, z), at(i, 1, z), s.color, out);
      // Every other slice is darkened to 65%. An odd number of sides puts two light slices next to
      // each other where the circle closes.
      b.Tri(out, at(i, hub, z), at(i + 1, hub, z), (i % 2) ? Shade(s.color2, 0.65f) : s.color2, out);
    }
  }
  return true;
}

// The axis runs along y. taper is the top radius as a share of the bottom one: 0 gives a point, 1
// a cylinder, and more than 1 widens upward.
bool BuildCone(const MeshSpec& s, Builder& b, std::string* error) {
  if (!PositiveSize(s, true, error)) return false;
  const int n = Sides(s);
  const float rx = s.size.x * 0.5f, rz = s.size.z * 0.5f, hy = s.size.y * 0.5f;
  const float taper = std::max(0.0f, s.taper);
  auto at = [&](int i, float k, float y) {
    const float a = 2 * kPi * static_cast<float>(i % n) / static_cast<float>(n);
    return Vec3(rx * k * std::cos(a), y, rz * k * std::sin(a));
  };
  for (int i = 0; i < n; ++i) {
    const Vec3 mid = (at(i, 1, 0) + at(i + 1, 1, 0)) * 0.5f;
    // Under 0.001 the top counts as a point, so the sides are triangles and no top cap is made.
    if (taper < 1e-3f)
      b.Tri(at(i, 1, -hy), at(i + 1, 1, -hy), Vec3(0, hy, 0), s.color, mid);
    else
      b.Quad(at(i, 1, -hy), at(i + 1, 1, -hy), at(i + 1, taper, hy), at(i, taper, hy), s.color, mid);
    b.Tri(Vec3(0, -hy, 0), at(i, 1, -hy), at(i + 1, 1, -hy), Shade(s.color, 0.7f), Vec3(0, -1, 0));
    if (taper >= 1e-3f) b.Tri(Vec3(0, hy, 0), at(i, taper, hy), at(i + 1, taper, hy), Shade(s.color, 1.1f), Vec3(0, 1, 0));
  }
  return true;
}

// =============================================================================
// [SECTION] Prism (profile extrusion)
// =============================================================================

using P2 = Vec2;  // (z, y) of a profile point

// Twice the signed area of the triangle: positive when a, b, c turn counter-clockwise, zero when
// they are in line.
float Cross2(const P2& a, const P2& b, const P2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects a counter-clockwise triangle. Points on an edge count as inside, so a corner that merely
// touches a candidate ear still blocks it.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c) {
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Whether two edges of the polygon cross (edges that share a corner do not count).
bool SelfCrossing(const std::vector<P2>& poly) {
  const size_t n = poly.size();
  // Values within 1e-7 of zero count as no side at all, so edges that only touch are not reported
  // as crossing.
  auto sign = [](float v) { return (v > 1e-7f) - (v < -1e-7f); };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      const P2 &a = poly[i], &b = poly[(i + 1) % n], &c = poly[j], &d = poly[(j + 1) % n];
      // Two edges cross when the ends of each lie on opposite sides of the other.
      if (sign(Cross2(a, b, c)) * sign(Cross2(a, b, d)) < 0 && sign(Cross2(c, d, a)) * sign(Cross2(c, d, b)) < 0)
        return true;
    }
  return false;
}

// Ear clipping of a counter-clockwise simple polygon.
bool Triangulate(const std::vector<P2>& poly, std::vector<size_t>& tris) {
  // Holds the corners still left, as indices into poly. Each clipped ear removes one, so n corners
  // give n - 2 triangles: five corners make two ears and the final triangle.
  std::vector<size_t> idx(poly.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  int guard = static_cast<int>(poly.size() * poly.size()) + 8;
  while (idx.size() > 3 && guard-- > 0) {
    bool clipped = false;
    const size_t n = idx.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
      if (Cross2(poly[ia], poly[ib], poly[ic]) <= 1e-7f) continue;  // reflex or flat
      bool empty = true;
      // An ear may be cut only if no other remaining corner lies in it, or the triangle would
      // cover ground outside the outline.
      for (size_t j : idx)
        if (j != ia && j != ib && j != ic && InTriangle(poly[j], poly[ia], poly[ib], poly[ic])) empty = false;
      if (!empty) continue;
      tris.insert(tris.end(), {ia, ib, ic});
      // The erase makes n and i stale, so the search starts again from the first corner.
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // No ear was found, so going round again would change nothing. The caller reports the profile
    // as bad.
    if (!clipped) return false;
  }
  if (idx.size() == 3) tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
  return true;
}

// Extrudes an outline across x. The profile uses z and y of each point and ignores x. It is
// checked and put in counter-clockwise order, then cut into triangles for the two sides and walked
// edge by edge for the rim.
bool BuildPrism(const MeshSpec& s, Builder& b, std::string* error) {
  if (s.size.x <= 0) return Fail(error, "prism needs a positive size.x (its width)");
  std::vector<P2> poly;
  // Consecutive repeats are dropped, since an edge of no length has no direction. The next step
  // removes a last point that repeats the first, because the outline closes itself.
  for (const Vec3& p : s.points)
    if (poly.empty() || glm::distance(poly.back(), P2(p.z, p.y)) > 1e-5f) poly.emplace_back(p.z, p.y);
  if (poly.size() > 1 && glm::distance(poly.front(), poly.back()) < 1e-5f) poly.pop_back();
  if (poly.size() < 3) return Fail(error, "prism needs a profile of at least 3 points");
  if (poly.size() > kMaxProfilePoints)
    return Fail(error, "prism profile has " + std::to_string(poly.size()) + " points; at most " +
                           std::to_string(kMaxProfilePoints));
  // The sum gives twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1) adds up to 2,
  // and the same points backwards give -2.
  float area = 0, vmin = poly[0].y, vmax = poly[0].y;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P2& a = poly[i];
    const P2& c = poly[(i + 1) % poly.size()];
    area += a.x * c.y - c.x * a.y;
    vmin = std::min(vmin, a.y);
    vmax = std::max(vmax, a.y);
  }
  // Comes before the area test, because the two lobes of a figure eight can cancel to zero and
  // would be reported as having no area.
  if (SelfCrossing(poly)) return Fail(error, "prism profile crosses itself");
  if (std::fabs(area) < 1e-6f) return Fail(error, "prism profile has no area");
  // Both the ear clipping and the outward side of the rim edges depend on counter-clockwise order.
  if (area < 0) std::reverse(poly.begin(), poly.end());
  std::vector<size_t> tris;
  if (!Triangulate(poly, tris)) return Fail(error, "prism profile crosses itself");

  const float span = std::max(vmax - vmin, 1e-6f);
  // The width changes linearly with height, from full at the lowest point to taper times that at
  // the highest. With size.x 4 and taper 0.5 the half width goes from 2 to 1.
  auto halfWidth = [&](float v) { return s.size.x * 0.5f * (1 + (s.taper - 1) * (v - vmin) / span); };
  // Turns a profile point back into space: its x is the mesh's z.
  auto at = [&](const P2& p, float side) { return Vec3(side * halfWidth(p.y), p.y, p.x); };
  // A split at or beyond either end of the profile leaves the prism in one colour.
  const bool useSplit = s.split > vmin && s.split < vmax;
  auto upper = [&](float v) { return useSplit && v > s.split; };

  // Side faces, cut at the split height so each piece has one colour.
  auto sideTri = [&](const P2& p0, const P2& p1, const P2& p2) {
    // The middle is enough to pick the colour, since the pieces passed in do not straddle the
    // split.
    const P2 mid = (p0 + p1 + p2) / 3.0f;
    const Color& c = upper(mid.y) ? s.color2 : s.color;
    for (float side : {-1.0f, 1.0f}) b.Tri(at(p0, side), at(p1, side), at(p2, side), c, Vec3(side, 0, 0));
  };
  // The point where the edge meets the split height. For a split of 1 and an edge from 3 down to 0
  // the factor is (1 - 3) / (0 - 3), two thirds of the way. Only edges with ends on different
  // sides come here, so the divisor is not zero.
  auto cut = [&](const P2& a, const P2& c) { return a + (c - a) * ((s.split - a.y) / (c.y - a.y)); };
  for (size_t t = 0; t < tris.size(); t += 3) {
    P2 v[3] = {poly[tris[t]], poly[tris[t + 1]], poly[tris[t + 2]]};
    int above = 0;
    for (const P2& p : v) above += upper(p.y) ? 1 : 0;
    if (!useSplit || above == 0 || above == 3) {
      sideTri(v[0], v[1], v[2]);
      continue;
    }
    // The lone vertex is the one on the minority side.
    int lone = 0;
    // With one vertex above, the lone one is the upper one; with two above, it is the one that is
    // not.
    for (int i = 0; i < 3; ++i)
      if (upper(v[i].y) == (above == 1)) lone = i;
    const P2 A = v[lone], B = v[(lone + 1) % 3], C = v[(lone + 2) % 3];
    const P2 pb = cut(A, B), pc = cut(A, C);
    // The cut leaves a triangle at the lone vertex and a four-sided piece beyond it, which is
    // split in two along B to pc.
    sideTri(A, pb, pc);
    sideTri(B, C, pc);
    sideTri(B, pc, pb);
  }

  // Rim faces between the two sides, cut at the split height as well.
  for (size_t i = 0; i < poly.size(); ++i) {
    const P2 a = poly[i], c = poly[(i + 1) % poly.size()];
    // One piece, or two when the edge passes the split height, so no rim face needs two colours.
    std::vector<P2> pts{a};
    if (useSplit && (upper(a.y) != upper(c.y))) pts.push_back(cut(a, c));
    pts.push_back(c);
    // An edge along the bottom towards +z gives (0,-1,0), which points down and out.
    const Vec3 out(0, -(c.x - a.x), c.y - a.y);  // right of the edge: outside a CCW profile
    const bool roof = std::fabs(glm::normalize(out).y) > 0.985f;  // flat within 10 degrees
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
      const P2 mid = (pts[k] + pts[k + 1]) * 0.5f;
      // Near-level faces keep the first colour even above the split, so a roof differs from the
      // walls just beneath it.
      const Color& col = (upper(mid.y) && !roof) ? s.color2 : s.color;
      b.Quad(at(pts[k], -1), at(pts[k + 1], -1), at(pts[k + 1], 1), at(pts[k], 1), col, out);
    }
  }
  return true;
}

// =============================================================================
// [SECTION] Ribbon
// =============================================================================

struct RibbonRow {
  float s;        // distance along the line
  Vec3 centre;    // centreline point
  Vec3 lateral;   // offset of one unit to the right (mitred)
  float scale;    // width scale
};

// Sweeps a strip along the centreline as a grid. Rows are cut wherever something changes along the
// line and columns wherever it changes across, so each cell is wholly present or wholly absent.
// Cells are then emitted one by one, with side faces where a neighbour is missing.
bool BuildRibbon(const MeshSpec& s, Builder& b, std::string* error) {
  const std::vector<Vec3>& p = s.points;
  const size_t n = p.size();
  if (n < 2) return Fail(error, "ribbon needs at least 2 centreline points");
  // Written as a negation so that a NaN in either value is refused too.
  if (!(s.outer > s.inner)) return Fail(error, "ribbon needs outer > inner");
  if (!s.widthScale.empty() && s.widthScale.size() != n)
    return Fail(error, "ribbon widthScale has " + std::to_string(s.widthScale.size()) + " values for " +
                           std::to_string(n) + " points");
  if (s.holes.size() % 4 != 0) return Fail(error, "ribbon holes come in fours: from, to, left, right");
  if (s.dash < 0 || s.gap < 0 || (s.dash > 0 && s.dash + s.gap <= 0)) return Fail(error, "ribbon dash and gap must be >= 0");

  // Right-hand directions of the segments (in the ground plane), mitred at the joins.
  std::vector<Vec3> segRight(n - 1);
  // A segment with no length on the ground, such as a vertical one, takes the direction of the one
  // before it. Before the first usable segment that is +x.
  Vec3 last(1, 0, 0);
  bool any = false;
  for (size_t k = 0; k + 1 < n; ++k) {
    Vec3 d = p[k + 1] - p[k];
    d.y = 0;
    if (glm::length(d) > 1e-6f) {
      d = glm::normalize(d);
      // Heading along +z gives +x as the right-hand side.
      last = Vec3(d.z, 0, -d.x);
      any = true;
    }
    segRight[k] = last;
  }
  if (!any) return Fail(error, "ribbon centreline has no length across the ground");
  std::vector<Vec3> lat(n);
  for (size_t k = 0; k < n; ++k) {
    if (k == 0) lat[k] = segRight[0];
    else if (k == n - 1) lat[k] = segRight[n - 2];
    else {
      // The tiny x term keeps normalize from dividing by zero when the line doubles back on
      // itself.
      const Vec3 m = glm::normalize(segRight[k - 1] + segRight[k] + Vec3(1e-7f, 0, 0));
      // Dividing by the cosine of half the turn keeps the ribbon's width through a bend: a right
      // angle gives about 1.41. The floor of 0.5 stops sharp turns from stretching a corner beyond
      // 2 units.
      lat[k] = m / std::max(glm::dot(m, segRight[k]), 0.5f);
    }
  }
  const std::vector<float> arc = MeshGen::ArcLengths(p);
  const float total = arc.back();

  // Rows: the centreline points, hole ends and dash ends.
  std::vector<float> rows(arc.begin(), arc.end());
  // Hole ends past the line are pulled back to it, and the repeats this makes are removed after
  // sorting.
  for (size_t h = 0; h < s.holes.size(); h += 4)
    for (float v : {s.holes[h], s.holes[h + 1]}) rows.push_back(std::clamp(v, 0.0f, total));
  if (s.dash > 0) {
    const float period = s.dash + s.gap;
    const int count = static_cast<int>(total / period) + 1;
    if (count > 50000) return Fail(error, "ribbon dash is too short for its length");
    // With dash 3, gap 5 and length 20 the rows fall at 0, 3, 8, 11, 16, 19 and 20. The final pass
    // runs past the end and is clamped to it.
    for (int i = 0; i <= count; ++i) {
      const float at = period * static_cast<float>(i);
      rows.push_back(std::min(at, total));
      rows.push_back(std::min(at + s.dash, total));
    }
  }
  std::sort(rows.begin(), rows.end());
  // Rows closer than 0.0001 merge into the first of them, which avoids needle-thin cells. unique
  // sees only neighbours, so the sort must come first.
  rows.erase(std::unique(rows.begin(), rows.end(), [](float a, float c) { return c - a < 1e-4f; }), rows.end());
  // The bracket is the largest possible number of columns: two per hole, the two edges and the
  // crown.
  if (rows.size() * (s.holes.size() / 2 + 3) > kMaxRibbonCells)
    return Fail(error, "ribbon is too finely cut (" + std::to_string(rows.size()) + " rows)");

  std::vector<RibbonRow> rr;
  rr.reserve(rows.size());
  // Carries on from row to row instead of starting over, which works because the rows are sorted.
  // It stops at the last segment, so k + 1 stays a valid point.
  size_t k = 0;
  for (float sv : rows) {
    while (k + 2 < n && arc[k + 1] < sv) ++k;
    const float len = arc[k + 1] - arc[k];
    // A segment of no length uses its first point rather than dividing by zero.
    const float t = len > 1e-6f ? std::clamp((sv - arc[k]) / len, 0.0f, 1.0f) : 0.0f;
    const float sc0 = s.widthScale.empty() ? 1.0f : s.widthScale[k];
    const float sc1 = s.widthScale.empty() ? 1.0f : s.widthScale[k + 1];
    rr.push_back({sv, p[k] + (p[k + 1] - p[k]) * t, lat[k] + (lat[k + 1] - lat[k]) * t, sc0 + (sc1 - sc0) * t});
  }

  // Columns: the two edges, the crown and the hole sides.
  std::vector<float> cols{s.inner, s.outer};
  // A cambered ribbon bends at the centreline, so it needs vertices there. One that lies wholly on
  // one side has no bend.
  if (s.camber != 0 && s.inner < 0 && s.outer > 0) cols.push_back(0);
  // Sides of a hole that reach past the ribbon need no column, since the edge itself ends the hole
  // there.
  for (size_t h = 0; h < s.holes.size(); h += 4)
    for (float v : {s.holes[h + 2], s.holes[h + 3]})
      if (v > s.inner && v < s.outer) cols.push_back(v);
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end(), [](float a, float c) { return c - a < 1e-4f; }), cols.end());

  const size_t R = rr.size(), C = cols.size();
  auto open = [&](size_t i, size_t j) {  // is cell (row band i, column band j) part of the ribbon?
    // Testing the middle of the cell is enough, because the cuts follow the hole and dash borders.
    // With dash 3 and gap 5, the band 8 to 11 has its middle at 1.5 into the period and stays; 11
    // to 16 is 5.5 in and goes.
    const float ms = (rr[i].s + rr[i + 1].s) * 0.5f, ml = (cols[j] + cols[j + 1]) * 0.5f;
    if (s.dash > 0 && std::fmod(ms, s.dash + s.gap) >= s.dash) return false;
    for (size_t h = 0; h < s.holes.size(); h += 4) {
      const float s0 = std::min(s.holes[h], s.holes[h + 1]), s1 = std::max(s.holes[h], s.holes[h + 1]);
      const float l0 = std::min(s.holes[h + 2], s.holes[h + 3]), l1 = std::max(s.holes[h + 2], s.holes[h + 3]);
      if (ms > s0 && ms < s1 && ml > l0 && ml < l1) return false;
    }
    return true;
  };
  auto pos = [&](size_t i, size_t j) {
    // The scale applies to the columns as well as the edges, so holes widen with the ribbon. The
    // surface then drops by camber for each unit from the centreline: 0.02 at 5 units lowers it by
    // 0.1.
    const float l = cols[j] * rr[i].scale;
    return rr[i].centre + rr[i].lateral * l + Vec3(0, s.lift - s.camber * std::fabs(l), 0);
  };
  const Vec3 down(0, -s.thickness, 0);
  for (size_t i = 0; i + 1 < R; ++i) {
    const Vec3 along = rr[i + 1].centre - rr[i].centre;
    const Vec3 right = rr[i].lateral;
    for (size_t j = 0; j + 1 < C; ++j) {
      if (!open(i, j)) continue;
      const Vec3 a = pos(i, j), bb = pos(i + 1, j), c = pos(i + 1, j + 1), d = pos(i, j + 1);
      b.Quad(a, bb, c, d, s.color, Vec3(0, 1, 0));
      if (s.thickness <= 0) continue;
      // Side faces appear only at the ribbon's edge or beside an absent cell, so none are hidden
      // between two solid cells. The bounds check comes first to keep open() inside the grid.
      if (j == 0 || !open(i, j - 1)) b.Quad(a, bb, bb + down, a + down, s.color2, -right);
      if (j + 2 == C || !open(i, j + 1)) b.Quad(d, c, c + down, d + down, s.color2, right);
      // Ends are closed at gaps and holes only. The first and last rows of the whole line get no
      // end face.
      if (i > 0 && !open(i - 1, j)) b.Quad(a, d, d + down, a + down, s.color2, -along);
      if (i + 2 < R && !open(i + 1, j)) b.Quad(bb, c, c + down, bb + down, s.color2, along);
    }
  }
  return true;
}

// =============================================================================
// [SECTION] Dispatch and the shared cache
// =============================================================================

using ShapeFn = bool (*)(const MeshSpec&, Builder&, std::string*);
struct ShapeEntry {
  const char* name;
  ShapeFn build;
};
// Both the dispatch and the list of known names in the error message read this table, so a new
// shape needs only a row here.
constexpr ShapeEntry kShapes[] = {
    {"box", BuildBox},       {"tower", BuildTower},   {"cylinder", BuildCylinder}, {"cone", BuildCone},
    {"wedge", BuildWedge},   {"prism", BuildPrism},   {"ribbon", BuildRibbon},     {"plane", BuildPlane},
};

// Copies raw bytes, so T must be plain data without padding. Equality is then bitwise: 0.0 and
// -0.0 make different keys, which costs a second mesh but no wrong one.
template <class T>
void Put(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A field that affects the shape must be part of the key, or two different specs would share one
// mesh. The zero byte ends the name, and each list is preceded by its length so values cannot
// slide from one list into the next.
std::string Key(const MeshSpec& s) {
  std::string key = s.shape;
  key.push_back('\0');
  Put(key, s.size);
  Put(key, s.segments);
  Put(key, s.color);
  Put(key, s.color2);
  for (float f : {s.inner, s.outer, s.camber, s.lift, s.thickness, s.dash, s.gap, s.split, s.taper, s.hub}) Put(key, f);
  Put(key, s.bands);
  Put(key, s.points.size());
  for (const Vec3& p : s.points) Put(key, p);
  Put(key, s.widthScale.size());
  for (float f : s.widthScale) Put(key, f);
  Put(key, s.holes.size());
  for (float f : s.holes) Put(key, f);
  return key;
}

// Weak pointers let a mesh die with its last user; the entry stays behind, expired, until Prune or
// a new build under the same key.
std::unordered_map<std::string, std::weak_ptr<Mesh>>& Cache() {
  static std::unordered_map<std::string, std::weak_ptr<Mesh>> cache;
  return cache;
}

void Prune() {
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
}

MeshGen::ReleaseHook gReleaseHook = nullptr;

}  // namespace

// Distances are measured in space, climbs included. Points 3 and then 4 apart give 0, 3, 7, and an
// empty list gives an empty result.
std::vector<float> MeshGen::ArcLengths(const std::vector<Vec3>& points) {
  std::vector<float> arc(points.size(), 0.0f);
  for (size_t k = 1; k < points.size(); ++k) arc[k] = arc[k - 1] + glm::distance(points[k - 1], points[k]);
  return arc;
}

// Looks straight down through every triangle and keeps the highest hit. When nothing is hit, y is
// left as it was.
bool MeshGen::HeightAt(const Mesh& mesh, float x, float z, float& y) {
  bool hit = false;
  const auto& v = mesh.positions;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Vec3& a = v[mesh.indices[t]];
    const Vec3& b = v[mesh.indices[t + 1]];
    const Vec3& c = v[mesh.indices[t + 2]];
    // Barycentric coordinates of (x, z) in the triangle's ground projection.
    const float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (std::fabs(det) < 1e-9f) continue;  // a wall seen edge-on
    const float u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
    const float w = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
    // The small allowance keeps a point on the edge between two triangles from slipping through
    // both.
    if (u < -1e-5f || w < -1e-5f || u + w > 1 + 1e-5f) continue;
    const float h = a.y + u * (b.y - a.y) + w * (c.y - a.y);
    // The first hit is taken whatever y held before, so the caller need not set it.
    if (!hit || h > y) y = h;
    hit = true;
  }
  return hit;
}

namespace {
// Keeps the vectors' capacity, which is why the scratch mesh grows only when a larger shape comes
// along.
void Clear(Mesh& m) {
  m.positions.clear();
  m.normals.clear();
  m.colors.clear();
  m.indices.clear();
}
// A copy holding exactly its elements: meshes live long and are many.
template <class T>
void ExactCopy(std::vector<T>& to, const std::vector<T>& from) {
  to = std::vector<T>(from.begin(), from.end());
}
}  // namespace

// out is emptied and its version raised whatever the outcome, so a failure leaves an empty mesh
// with reset bounds and caches can see that it changed.
bool MeshGen::Build(const MeshSpec& spec, Mesh& out, std::string* error) {
  Clear(out);
  ++out.version;
  for (const ShapeEntry& e : kShapes) {
    if (spec.shape != e.name) continue;
    // Faces go to a scratch mesh that keeps its room from one build to the
    // next, then into `out` at their exact size.
    thread_local Mesh scratch;
    Clear(scratch);
    Builder b(scratch);
    const bool ok = e.build(spec, b, error);
    // The spec was accepted but its faces were all degenerate or cut away. This counts as a
    // failure so the caller hears about it.
    if (ok && scratch.indices.empty()) {
      if (error) *error = "shape \"" + spec.shape + "\" made no faces";
      out.RecomputeBounds();
      return false;
    }
    // On failure the scratch may hold some faces already, and these are not copied.
    if (ok) {
      ExactCopy(out.positions, scratch.positions);
      ExactCopy(out.normals, scratch.normals);
      ExactCopy(out.colors, scratch.colors);
      ExactCopy(out.indices, scratch.indices);
    }
    out.RecomputeBounds();
    return ok;
  }
  if (error) {
    *error = "unknown mesh shape \"" + spec.shape + "\" (known:";
    for (const ShapeEntry& e : kShapes) *error += std::string(" ") + e.name;
    *error += ")";
  }
  out.RecomputeBounds();
  return false;
}

void MeshGen::SetReleaseHook(ReleaseHook hook) { gReleaseHook = hook; }

// Returns the living mesh with the same key or builds one. The result is never null: a spec that
// fails yields an empty mesh, which is shared like the others.
std::shared_ptr<Mesh> MeshGen::Shared(const MeshSpec& spec, std::string* error) {
  auto& cache = Cache();
  const std::string key = Key(spec);
  if (auto it = cache.find(key); it != cache.end())
    if (auto mesh = it->second.lock()) {
      // Only the mesh is cached, not its error text, so the failing build is repeated on a
      // throwaway mesh to get the reason.
      if (error && mesh->indices.empty()) {  // a failed spec: say why again
        Mesh scratch;
        Build(spec, scratch, error);
      }
      return mesh;
    }
  // A shared mesh that is drawn gives its GPU copy back when the last user lets go.
  std::shared_ptr<Mesh> mesh(new Mesh, [](Mesh* m) {
    // Runs before the delete, while the mesh's address and serial can still be read. The hook is
    // looked up at release, so one set after the build applies too.
    if (gReleaseHook) gReleaseHook(*m);
    delete m;
  });
  Build(spec, *mesh, error);
  static unsigned inserts = 0;
  // Expired entries are swept on every 256th build, so their keys do not pile up and most builds
  // skip the walk.
  if (++inserts % 256 == 0) Prune();
  cache[key] = mesh;
  return mesh;
}

size_t MeshGen::SharedCount() {
  // Expired entries are removed first, so the count covers only meshes still in use.
  Prune();
  return Cache().size();
}

}  // namespace dl
