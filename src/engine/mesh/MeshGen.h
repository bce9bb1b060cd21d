// Procedural low-poly meshes: the shapes every road, car, coin and piece of
// scenery is made of. Called by MeshFilter (which owns the parameters) and by
// code that needs a mesh of its own; reads nothing but the parameters.
// Flat-shaded: every face has its own vertices and one normal. The outward
// normal of a triangle (a, b, c) is cross(b - a, c - a).
//
// Shapes (units are world units; every shape but ribbon and prism is centred
// on its local origin):
//   box       size = full extents.
//   tower     a box whose four walls carry `bands` floors, each a wall strip
//             under a window strip in color2; `split` = the window share of a
//             floor (0..1, default 0.4 when 0); `lift` = the height of a plain
//             base below the first floor. Roof in color, a shade darker. The
//             windows lie on the faces, each wall a plain quad just behind them.
//   cylinder  axis along local z: size.x / size.y = diameters across, size.z =
//             length; `segments` sides. The caps are color outside `hub` x the
//             radius and, inside it, alternating shades of color2 (so a spin
//             reads); hub 0 makes plain caps.
//   cone      a frustum along local y, height size.y, base diameters size.x and
//             size.z, top = base x `taper` (0: a point, 1: a prism).
//   wedge     a ramp rising towards +z: flat bottom, full-height back at +z.
//   prism     the side profile `points` (each point's y and z; x ignored, any
//             winding, not self-crossing) extruded across x by size.x; the
//             width narrows to `taper` x size.x at the profile's top. Faces
//             above the height `split` (when split > 0) are color2, except
//             flat roofs (within 10 degrees of level).
//   ribbon    a strip along the centreline `points` (local x, y, z), from the
//             lateral offset `inner` to `outer` (+ is to the right of travel,
//             i.e. +x when the line runs along +z); `widthScale` (one per
//             point, optional) scales the offsets; `camber` lowers the surface
//             by camber x |offset| (a crown); `lift` raises it; `dash`/`gap`
//             (along the line's length) make it dashed; `holes` are cut-outs,
//             four numbers each: from, to (distance along the line), left,
//             right (lateral offsets before scaling); `thickness` adds walls of
//             that depth at every open edge, in color2.
//   plane     a flat quad at y = 0 facing up, size.x by size.z.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/mesh/Mesh.h"

namespace dl {

// The parameters of one generated mesh; MeshFilter exposes them as fields.
struct MeshSpec {
  std::string shape = "box";        // one of the shapes above
  Vec3 size{1, 1, 1};               // world units
  int segments = 12;                // sides of a cylinder or cone (3..64)
  Color color{1, 1, 1, 1};          // main vertex colour
  Color color2{0.1f, 0.1f, 0.12f, 1};  // second colour: windows, glass, hubs, walls
  std::vector<Vec3> points;         // ribbon centreline / prism profile
  std::vector<float> widthScale;    // ribbon: lateral scale per point
  std::vector<float> holes;         // ribbon: from, to, left, right per hole
  float inner = -1;                 // ribbon: lateral start (world units, - = left)
  float outer = 1;                  // ribbon: lateral end
  float camber = 0;                 // ribbon: height drop per unit of lateral offset
  float lift = 0;                   // ribbon: height above the centreline; tower: plain base height
  float thickness = 0;              // ribbon: wall depth at open edges
  float dash = 0;                   // ribbon: dash length along the line (0: solid)
  float gap = 0;                    // ribbon: gap between dashes
  float split = 0;                  // prism: colour2 above this height; tower: window share
  float taper = 1;                  // cone / prism: top size over base size
  float hub = 0;                    // cylinder: hub radius over the radius
  int bands = 0;                    // tower: floors
};

namespace MeshGen {

// Fills `out` (cleared first) from the mesh parameters. False with a reason in `error`
// for an unknown shape or parameters that make no mesh; `out` is then empty.
bool Build(const MeshSpec& spec, Mesh& out, std::string* error = nullptr);

// One mesh per distinct spec, shared by every user while any holds it. Never
// null: a spec that fails gives an empty mesh (and the reason in `error`).
std::shared_ptr<Mesh> Shared(const MeshSpec& spec, std::string* error = nullptr);

// Number of distinct meshes currently alive in the share (tests, stats).
size_t SharedCount();

// Called with a shared mesh just before it is freed, so whoever holds a GPU
// copy gives it back. The renderer sets it while it exists; nullptr: none.
using ReleaseHook = void (*)(Mesh& mesh);
void SetReleaseHook(ReleaseHook hook);

// The highest face of `mesh` straight above or below (x, z) of its local
// space: true with that face's height in `y`, false when nothing is there.
bool HeightAt(const Mesh& mesh, float x, float z, float& y);

// Arc lengths along a polyline, as the ribbon measures them (3D distances).
std::vector<float> ArcLengths(const std::vector<Vec3>& points);

}  // namespace MeshGen
}  // namespace dl
