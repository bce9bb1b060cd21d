/*
 * Checks that a car model has the layout and axes the ground probe and the collider depend on. It
 * first finds the probe's root, then its wheels, and compares their places and spin axis in the
 * model's own space; after that come the body mesh and the unlock particles. A missing probe root
 * ends the check early, while later problems are gathered so that one run reports them together.
 */
#include "game/content/CarModelCheck.h"

#include <cmath>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/CarGRScript.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"

namespace dl {

using namespace ContentTree;

namespace {

// How far below a wheel the ground probe's ray finds ground (world units).
constexpr float kProbeReach = CarGRScript::layCheckDis - CarGRScript::layCheckStart;

}  // namespace

void CheckCarModel(GameObject& model, const std::string& file, ContentProblems& out) {
  // Without this level there is no probe root to find, so the wheel and body checks are not
  // reached.
  if (model.childCount() == 0) {
    out.Add(file, "no first child: the model's first child holds the ground probe's root");
    return;
  }
  GameObject* first = model.child(0);
  if (first->childCount() == 0) {
    out.Add(file, Where(model, *first) + " has no first child: the ground probe's root is the first child's first child");
    return;
  }
  GameObject* probe = first->child(0);
  const char* main[4] = {"Left", "Right", "B_Left", "B_Right"};
  GameObject* wheels[6] = {};
  for (int i = 0; i < 4; ++i) {
    wheels[i] = DirectChild(*probe, main[i]);
    // A missing wheel leaves its slot null, and the checks below skip it instead of reporting it
    // again.
    if (!wheels[i]) out.Add(file, "the ground probe's root " + Where(model, *probe) + " has no \"" + main[i] + "\" wheel");
  }
  wheels[4] = DirectChild(*probe, "BB_Left");
  wheels[5] = DirectChild(*probe, "BB_Right");
  // Comparing the negated pointers tests for exactly one of the pair: none or both is accepted.
  if (!wheels[4] != !wheels[5]) out.Add(file, "a third axle needs both \"BB_Left\" and \"BB_Right\"");

  // Wheels: on the right side, within the probe's reach, rolling forward about their local z.
  const Mat4 probeM = InRoot(model, *probe);
  const glm::mat3 probeR(probeM);
  const char* names[6] = {"Left", "Right", "B_Left", "B_Right", "BB_Left", "BB_Right"};
  Vec3 pos[6];
  for (int i = 0; i < 6; ++i) {
    if (!wheels[i]) continue;
    pos[i] = Point(InRoot(model, *wheels[i]), Vec3(0));
    const std::string who = std::string("wheel \"") + names[i] + "\"";
    // Slots alternate left and right, so even indices are left wheels; 0 and 1 are the front axle.
    const bool left = i % 2 == 0;
    if (left ? pos[i].x >= 0 : pos[i].x <= 0)
      out.Add(file, who + Fmt(" is at x = %.2f, ", pos[i].x) +
                        (left ? "on the car's right side (left wheels are at x < 0)"
                              : "on the car's left side (right wheels are at x > 0)"));
    // Keeps half a unit in hand: with a reach of 5, a wheel 4.6 above the base is reported
    // although the ray could still touch ground there.
    if (pos[i].y <= 0 || pos[i].y > kProbeReach - 0.5f)
      out.Add(file, who + Fmt(" is %.2f above the model's base; the probe finds ground at most %.0f below a wheel",
                              pos[i].y, kProbeReach));
  }
  // Forward is +z, so each rear wheel needs a smaller z than both front ones; equal values are
  // reported too.
  for (int i : {2, 3, 4, 5})
    for (int f : {0, 1})
      if (wheels[i] && wheels[f] && pos[i].z >= pos[f].z)
        out.Add(file, std::string("wheel \"") + names[i] + "\" is not behind the front wheel \"" + names[f] + "\"");
  if (wheels[0] || wheels[2]) {
    // The probe sets each wheel's local rotation to (0, steer, spin) with spin
    // falling over time; a positive steer comes with a left turn.
    const Vec3 up(0, 1, 0);
    // The mat3 drops the probe's translation, leaving only its turn relative to the model.
    const Vec3 axle = probeR * Vec3(0, 0, 1);
    // The cross product comes to (axle.z, 0, -axle.x): an axle of (-1, 0, 0) gives (0, 0, 1),
    // rolling forward, while +x gives -1 and fails.
    const Vec3 rolls = glm::cross(up, axle);  // where a falling spin rolls the wheel
    if (std::fabs(axle.y) > 0.05f || rolls.z < 0.98f)
      out.Add(file, Fmt("the wheels' local z (their spin axis) points along (%.2f, %.2f, %.2f) of the car; it must be "
                        "the car's -x so that the spin rolls them forward",
                        axle.x, axle.y, axle.z));
    // Steers the axle by a sample 10 degrees and takes the rolling direction again. With the axle
    // along -x and local y down, its x is about -0.17, a left turn; with local y up it is about
    // +0.17 and is reported.
    const Vec3 steered = glm::cross(up, probeR * (glm::angleAxis(10 * kDegToRad, Vec3(0, 1, 0)) * Vec3(0, 0, 1)));
    if (steered.x >= 0)
      out.Add(file, "a left turn's steer angle turns the front wheels to the right; the probe root's local y must point "
                    "down");
  }

  // The body: the first mesh gives the car's collider.
  GameObject* bodyObj = FirstWith<MeshFilter>(model);
  if (!bodyObj) {
    out.Add(file, "no mesh: the car's collider is made from its first mesh");
  } else {
    auto* mf = bodyObj->GetComponent<MeshFilter>();
    const Mesh& bm = *mf->mesh();
    if (bm.indices.empty()) {
      out.Add(file, "the body mesh " + Where(model, *bodyObj) + " is empty (" + mf->problem() + ")");
    } else {
      // Bounds are brought into the model's space, so a child's offset, turn or scale counts in
      // the sizes compared below.
      const Bounds body = TransformBounds(bm.bounds, InRoot(model, *bodyObj));
      Bounds all = body;
      Walk(model, [&](GameObject& g) {
        if (auto* f = g.GetComponent<MeshFilter>(); f && !f->mesh()->indices.empty())
          all.Encapsulate(TransformBounds(f->mesh()->bounds, InRoot(model, g)));
      });
      const Vec3 bs = body.size(), as = all.size();
      // Guards against a small part coming first in the hierarchy and becoming the collider. For a
      // car 2.0 x 1.5 x 4.5 overall, the body must be at least 1.4 wide, 0.45 high and 3.15 long.
      if (bs.x < 0.7f * as.x || bs.z < 0.7f * as.z || bs.y < 0.3f * as.y)
        out.Add(file, "the body mesh " + Where(model, *bodyObj) +
                          Fmt(" (%.1f x %.1f x %.1f) does not fit the car", bs.x, bs.y, bs.z) +
                          Fmt(" (%.1f x %.1f x %.1f): the car's collider is made from it", as.x, as.y, as.z));
      if (body.min.y < -0.1f || body.min.y > 1.0f)
        out.Add(file, Fmt("the body mesh starts %.2f above the model's base; the car's collider starts at the ground",
                          body.min.y));
    }
  }

  GameObject* eff = DirectChild(model, "OpenEff");
  // The emitter may sit on "OpenEff" or deeper, but "OpenEff" itself must be a direct child of the
  // model.
  if (!eff) out.Add(file, "no \"OpenEff\" child (the unlock particles)");
  else if (!FirstWith<ParticleSystem>(*eff)) out.Add(file, "\"OpenEff\" holds no ParticleSystem");
}

}  // namespace dl
