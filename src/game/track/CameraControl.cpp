#include "game/track/CameraControl.h"

#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/car/MyCarControl.h"
#include "game/settings/PlayerSettings.h"
#include "game/track/GroundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(CameraControl);

namespace {
constexpr float kSwoopSeconds = 1.0f;
const Vec3 kSwoopSide{-12, 6, -6};  // the swoop passes the car's side here (offset, world units)
}  // namespace

void CameraControl::Awake() {
  instance = this;
  SetLobbyCamera();
  Readouts::Add(this, "camera.fov", [](TraceWriter& w) {
    const Camera* cam = Camera::main();
    if (cam) w.Number(cam->fieldOfView);
    else w.Null();
  });
}

void CameraControl::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void CameraControl::LateUpdate() {
  if (!myCarTR) return;
  Vec3 pos = myCarTR->position() + camPos;
  // A falling car drops out of the picture while the rig stays over the road,
  // so the result shows over the road rather than the level's underside.
  const MyCarControl* car = MyCarControl::instance;
  const bool dropped = car && car->gameState == MyGameState::Drop;
  if (dropped && !falling_) {
    falling_ = true;
    fallFloor_ = pos.y - fallSink;
  } else if (!dropped) {
    falling_ = false;
  }
  if (falling_) pos.y = std::max(pos.y, fallFloor_);
  // A car off the road beside a building must not take the view into it: the
  // rig rises over the roof (a taller block behind may lift it again).
  float roof = 0;
  for (int i = 0; i < 3 && GroundManager::instance && GroundManager::instance->BuildingTopAt(pos, buildingClear, roof);
       ++i)
    pos.y = roof + buildingClear + 0.01f;
  if (shakeLeft_ > 0) {
    // A swing on each axis at unrelated rates, dying away over the shake.
    shakeLeft_ = std::max(0.0f, shakeLeft_ - Time::unscaledDeltaTime());
    const float k = shakeSeconds > 0 ? shakeLeft_ / shakeSeconds : 0.0f;
    const float a = shakeAmplitude * k * k;
    const float w = 6.2831853f * shakeFrequency * shakeLeft_;
    pos += Vec3(std::sin(w), std::sin(w * 1.31f + 1.7f) * 0.6f, std::sin(w * 0.77f + 0.4f) * 0.4f) * a;
  }
  transform().SetPosition(pos);
}

void CameraControl::Shake() {
  if (PlayerSettings::reducedMotion()) return;
  shakeLeft_ = shakeSeconds;
}

void CameraControl::SetLobbyCamera() {
  camPos = lobbyCamPos;
  transform().SetLocalEulerAngles(lobbyCamRot);
}

void CameraControl::SetGameCamera() {
  if (PlayerSettings::reducedMotion()) {  // no swoop: the race view at once
    Tweens::Kill(path_);
    Tweens::Kill(turn_);
    PositionUpdateComplete();
    return;
  }
  if (!dummyObj) {
    Log::Warn("camera rig has no dummyObj; it jumps to the race view");
    PositionUpdateComplete();
    return;
  }
  dummyObj->transform.SetLocalPosition(lobbyCamPos);
  const std::array<Vec3, 3> points{lobbyCamPos, kSwoopSide, inGameCamPos};
  Tweens::Kill(path_);
  Tweens::Kill(turn_);
  path_ = Tweens::LocalPath(*dummyObj, points, kSwoopSeconds, Ease::InOutQuad, [this] { UpdatePosition(); },
                            [this] { PositionUpdateComplete(); });
  turn_ = Tweens::LocalRotate(gameObject(), inGameCamRot, kSwoopSeconds, Ease::InOutQuad);
}

void CameraControl::UpdatePosition() {
  if (dummyObj) camPos = dummyObj->transform.localPosition();
}

void CameraControl::PositionUpdateComplete() {
  camPos = inGameCamPos;
  transform().SetLocalEulerAngles(inGameCamRot);
}

void CameraControl::SetCameraFOV(float fov) {
  StopAllRoutines();
  if (Camera* cam = Camera::main()) cam->fieldOfView = fov;
}

void CameraControl::SetCameraStepFOV(float fov) {
  StopAllRoutines();
  if (PlayerSettings::reducedMotion()) return;  // no field-of-view punch: it stays where it was set
  StartRoutine(IStepFOV(fov));
}

void CameraControl::SetCameraClearFlag(CameraClearFlags flag) {
  if (Camera* cam = Camera::main()) cam->clearFlags = flag;
}

Routine CameraControl::IStepFOV(float fov) {
  Camera* cam = Camera::main();
  float current = cam ? cam->fieldOfView : fov;
  const float step = fov - current;
  co_await NextFrame();
  for (;;) {
    current += Time::deltaTime() * step;
    const bool over = step > 0 ? current >= fov : current <= fov;
    cam = Camera::main();  // asked each frame: a camera can go with its scene
    if (over) {
      if (cam) cam->fieldOfView = fov;
      co_return;
    }
    if (cam) cam->fieldOfView = current;
    co_await NextFrame();
  }
}

}  // namespace dl
