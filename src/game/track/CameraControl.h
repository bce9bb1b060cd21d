// The camera rig: follows the car at an offset after all updates, swoops from
// the lobby view to the race view, and sets the main camera's field of view (at
// once or in a one-second step) and clear mode; shakes at a crash and stays above
// the road while the car falls. Called by the game panel, the car and the track
// manager; reads the car's position and run state and the reduced-motion setting.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Tween.h"

namespace dl {

class GameObject;
class Transform;
enum class CameraClearFlags : int;

class CameraControl : public Behaviour {
  DL_COMPONENT(CameraControl)

 public:
  static inline CameraControl* instance = nullptr;

  Transform* myCarTR = nullptr;        // the car the camera follows
  Vec3 camPos{0, 0, 0};                // current offset from the car, world axes
  GameObject* dummyObj = nullptr;      // carrier the swoop moves; its local position feeds camPos
  Vec3 lobbyCamPos{-7, 4, 7};          // lobby offset, world units
  Vec3 lobbyCamRot{10, 135, 0};        // lobby rotation, degrees
  Vec3 inGameCamPos{0, 20, -25};       // race offset, world units
  Vec3 inGameCamRot{30, 0, 0};         // race rotation, degrees
  float shakeSeconds = 0.4f;           // unscaled seconds a crash shake lasts
  float shakeAmplitude = 0.8f;         // world units of the shake's first swing
  float shakeFrequency = 17.0f;        // swings per second
  float fallSink = 3.0f;               // world units the camera follows a falling car down, then holds
  float buildingClear = 1.5f;          // world units the camera keeps from a roadside building: over it

  static void DescribeFields(FieldTable<CameraControl>& t) {
    t.Add("myCarTR", &CameraControl::myCarTR);
    t.Add("dummyObj", &CameraControl::dummyObj);
    t.Add("lobbyCamPos", &CameraControl::lobbyCamPos);
    t.Add("lobbyCamRot", &CameraControl::lobbyCamRot);
    t.Add("inGameCamPos", &CameraControl::inGameCamPos);
    t.Add("inGameCamRot", &CameraControl::inGameCamRot);
    t.Add("shakeSeconds", &CameraControl::shakeSeconds);
    t.Add("shakeAmplitude", &CameraControl::shakeAmplitude);
    t.Add("shakeFrequency", &CameraControl::shakeFrequency);
    t.Add("fallSink", &CameraControl::fallSink);
    t.Add("buildingClear", &CameraControl::buildingClear);
  }

  void Awake() override;
  void LateUpdate() override;  // follow the car (held above the road in a fall), plus any shake
  void OnDestroy() override;

  void SetLobbyCamera();
  void SetGameCamera();
  void SetCameraFOV(float fov);      // degrees, at once
  void SetCameraStepFOV(float fov);  // degrees, over one second
  void SetCameraClearFlag(CameraClearFlags flag);
  void UpdatePosition();
  void PositionUpdateComplete();
  // A short shake (a building crash); nothing with reduced motion.
  void Shake();
  float shakeLeft() const { return shakeLeft_; }  // unscaled seconds

 private:
  Routine IStepFOV(float fov);
  TweenHandle path_, turn_;
  float shakeLeft_ = 0;
  bool falling_ = false;  // the car dropped; the rig holds its height from fallFloor_
  float fallFloor_ = 0;   // world y the rig does not go below in a fall
};

}  // namespace dl
