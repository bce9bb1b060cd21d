#include "game/GameComponents.h"

#include "engine/audio/AudioComponents.h"
#include "engine/mesh/MeshComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "game/ads/AdControll.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarAccelerate.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarAutoRotate.h"
#include "game/car/MyCarControl.h"
#include "game/car/MyCarRotateAccel.h"
#include "game/flow/UIGamePanel.h"
#include "game/flow/UITouchPanel.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/CoinControl.h"
#include "game/track/GroundControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"
#include "game/windows/UIADViewPopUp.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UINoAdPopUp.h"
#include "game/windows/UIResult.h"
#include "game/windows/UIReward.h"
#include "game/windows/UISettings.h"
#include "game/windows/UIShop.h"

namespace dl {

void RegisterGameComponents() {
  RegisterMeshComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  ComponentRegistry::RegisterTypes<AdControll,
                                    CameraControl,
                                    CarGRScript,
                                    CoinControl,
                                    DataManager,
                                    GroundControl,
                                    GroundManager,
                                    LoadControl,
                                    MyCarAccelerate,
                                    MyCarAutoMove,
                                    MyCarAutoRotate,
                                    MyCarControl,
                                    MyCarRotateAccel,
                                    SoundManager,
                                    UIADViewPopUp,
                                    UIGamePanel,
                                    UIInGame,
                                    UIMainWin,
                                    UINoAdPopUp,
                                    UIResult,
                                    UIReward,
                                    UISettings,
                                    UIShop,
                                    UITouchPanel>();
}

}  // namespace dl
