/*
 * Two separate checks that read a built template's layer, colliders and components and add a line
 * per fault to the caller's list; neither returns a verdict, so a template passes by adding
 * nothing.
 */
#include "game/content/PickupCheck.h"

#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Layers.h"
#include "game/GameLayers.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"
#include "game/track/CoinControl.h"

namespace dl {

using namespace ContentTree;

namespace {

constexpr float kCatchAcross = 1000.0f;  // world units: the catch volume spans at least this in x and z

}  // namespace

// No test returns early, so one bad coin can report up to five faults in a single pass.
void CheckCoinTemplate(GameObject& coin, const std::string& file, ContentProblems& out) {
  if (coin.layer() != GameLayers::Coin) out.Add(file, "the coin is not on layer \"Coin\"");
  if (!HasTrigger(coin)) out.Add(file, "the coin has no trigger collider");
  if (coin.childCount() == 0) out.Add(file, "the coin has no first child (the visible coin)");
  // The search starts at the coin itself and skips inactive branches, so a burst under a
  // switched-off child counts as absent.
  if (!FirstWith<ParticleSystem>(coin)) out.Add(file, "the coin has no ParticleSystem for its pickup burst");
  if (!coin.GetComponent<CoinControl>()) out.Add(file, "the coin has no CoinControl");
}

void CheckCatchVolume(GameObject& g, const std::string& file, ContentProblems& out) {
  if (g.layer() != GameLayers::GroundColl) out.Add(file, "the catch volume is not on layer \"GroundColl\"");
  const BoxCollider* box = g.GetComponent<BoxCollider>();
  // Without a box there is no size to read below, so this fault ends the check.
  if (!box || !box->isTrigger) {
    out.Add(file, "the catch volume needs a trigger BoxCollider");
    return;
  }
  // One short side is enough: 1000 x 800 is reported, 1000 x 1000 passes. The object's scale is
  // not counted in.
  if (box->size.x < kCatchAcross || box->size.z < kCatchAcross)
    out.Add(file, Fmt("the catch volume is only %.0f x %.0f across; a falling car must meet it wherever the road is",
                      box->size.x, box->size.z));
}

}  // namespace dl
