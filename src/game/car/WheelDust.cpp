/*
 * Each frame, rays cast down from the car's wheels sort them into road, other ground and no
 * ground. The last two groups are counted, and each group's average position places one emitter,
 * which runs while its count is above zero. No rays are cast unless gameState is None and
 * accelator is above zero.
 */
#include "game/car/WheelDust.h"

#include "engine/core/Readouts.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarControl.h"

namespace dl {

DL_DEFINE_COMPONENT(WheelDust);

void WheelDust::DescribeFields(FieldTable<WheelDust>& t) {
  t.Add("dust", &WheelDust::dust);
  t.Add("sparks", &WheelDust::sparks);
}

void WheelDust::Awake() {
  groundMask_ = LayerMask::GetMask({"Load", "GroundLoad"});
  roadLayer_ = LayerMask::NameToLayer("Load");
  Switch(dust, false);
  Switch(sparks, false);
  Readouts::Add(this, "wheels.shoulder", [this](TraceWriter& w) { w.Int(onShoulder_); });
  Readouts::Add(this, "wheels.nothing", [this](TraceWriter& w) { w.Int(overNothing_); });
}

void WheelDust::Switch(ParticleSystem* ps, bool on) {
  // Acts only on a change, so an emitter already playing is not started again every frame.
  if (!ps || ps->isEmitting() == on) return;
  if (on) ps->Play();
  else ps->Stop();
}

void WheelDust::Update() {
  const MyCarControl* car = MyCarControl::instance;
  const CarGRScript* probe = car ? car->carGRScript : nullptr;
  // Zeroed before the run test, so both emitters switch off below when the car is not running.
  onShoulder_ = overNothing_ = 0;
  if (probe && car->gameState == MyGameState::None && car->accelator > 0) {
    Vec3 shoulderAt{0}, edgeAt{0};
    Vec3 at[4] = {Vec3(0), Vec3(0), Vec3(0), Vec3(0)}, from[4] = {Vec3(0), Vec3(0), Vec3(0), Vec3(0)};
    int n = 0;
    // Empty slots are skipped, so n and the bits of found count present wheels, not probe slots.
    for (const Transform* wheel : probe->checkTR)
      if (wheel) {
        at[n] = wheel->position();
        from[n] = at[n] + Vec3(0, CarGRScript::layCheckStart, 0);
        ++n;
      }
    RaycastHit hits[4];
    const uint32_t found =
        Physics::Raycasts(from, Vec3(0, -1, 0), n, CarGRScript::layCheckDis, groundMask_, hits);  // one cast for all
    for (int i = 0; i < n; ++i) {
      if (!(found & (1u << i))) {
        ++overNothing_;
        edgeAt += at[i];
      } else if (hits[i].collider && hits[i].collider->gameObject().layer() != roadLayer_) {
        ++onShoulder_;
        shoulderAt += hits[i].point;
      }
    }
    // Shoulder hits at x = -1 and x = 1 put the one dust emitter at x = 0.
    if (dust && onShoulder_ > 0) dust->transform().SetPosition(shoulderAt / static_cast<float>(onShoulder_));
    if (sparks && overNothing_ > 0) sparks->transform().SetPosition(edgeAt / static_cast<float>(overNothing_));
  }
  Switch(dust, onShoulder_ > 0);
  Switch(sparks, overNothing_ > 0);
}

}  // namespace dl
