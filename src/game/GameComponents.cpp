/*
 * Runs the start-up registrations in one fixed sequence: layer names, interface pictures, the
 * engine groups' components, then the game's own component types. It keeps no state itself;
 * everything lands in tables owned by the layer, sprite and component code. Scene and template
 * data refer to things by name, so the whole call has to finish before the first scene is read.
 * The first two steps stand ahead of the component types because data and drawing rely on them,
 * while the engine groups are simply called one after another.
 */
#include "game/GameComponents.h"

#include "engine/ads_ui/AdsUiComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/mesh/MeshComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "engine/webview/WebViewComponents.h"
#include "game/GameLayers.h"
#include "game/GameSprites.h"
#include "game/ads/AdControll.h"
#include "game/ads/house/GuideMain.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarAccelerate.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarAutoRotate.h"
#include "game/car/MyCarControl.h"
#include "game/car/MyCarRotateAccel.h"
#include "game/car/SkidMarks.h"
#include "game/car/WheelDust.h"
#include "game/flow/UIGamePanel.h"
#include "game/flow/UITouchPanel.h"
#include "game/hud/SpeedStreaks.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/progress/SaveNotice.h"
#include "game/services/AttributionInit.h"
#include "game/services/GPGSManager.h"
#include "game/services/WebViewScript.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/CoinControl.h"
#include "game/track/GroundControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"
#include "game/track/LookFader.h"
#include "game/track/SkyLook.h"
#include "game/windows/CountUpText.h"
#include "game/windows/UIADViewPopUp.h"
#include "game/windows/UICarport.h"
#include "game/windows/UILeaderboard.h"
#include "game/windows/UILoading.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UINoAdPopUp.h"
#include "game/windows/UIQuitPopUp.h"
#include "game/windows/UIOption.h"
#include "game/windows/UIResult.h"
#include "game/windows/UIReward.h"
#include "game/windows/UISettings.h"
#include "game/windows/UIShop.h"
#include "game/windows/UIShopItem.h"
#include "game/windows/UISignIn.h"

namespace dl {

// A plain sequence with no result and no check of its own. A new engine group needs its call here,
// and a new game component needs an entry in the list at the end.
void RegisterGameComponents() {
  GameLayers::Register();   // before any scene names a layer
  GameSprites::Register();  // before the interface's atlas is painted
  // The engine groups register themselves through their own functions, so this code needs no
  // knowledge of which types each of them brings.
  RegisterMeshComponents();
  RegisterUiComponents();
  RegisterAdsUiComponents();
  RegisterAudioComponents();
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterWebViewComponents();
  // The game's types are template arguments, so each one has to be declared by a header included
  // above. Adding a component therefore takes two edits: its include and its entry here. Without
  // the entry this call does not register the type, even though code that creates it directly
  // still compiles. Naming the types explicitly also gives the linker a reference to them, where a
  // library object reached only through a name in a data file could be left out of the program.
  ComponentRegistry::RegisterTypes<AdControll,
                                    AttributionInit,
                                    CameraControl,
                                    CarGRScript,
                                    CoinControl,
                                    DataManager,
                                    GPGSManager,
                                    GroundControl,
                                    GuideMain,
                                    GroundManager,
                                    LoadControl,
                                    LocalServicesUI,
                                    LookFader,
                                    MyCarAccelerate,
                                    MyCarAutoMove,
                                    MyCarAutoRotate,
                                    MyCarControl,
                                    MyCarRotateAccel,
                                    SaveNotice,
                                    SkidMarks,
                                    SkyLook,
                                    SoundManager,
                                    UIADViewPopUp,
                                    UICarport,
                                    UIGamePanel,
                                    UIInGame,
                                    UILeaderboard,
                                    UILoading,
                                    UIMainWin,
                                    UINoAdPopUp,
                                    UIOption,
                                    UIQuitPopUp,
                                    UIResult,
                                    UIReward,
                                    UISettings,
                                    UIShop,
                                    UIShopItem,
                                    UISignIn,
                                    UITouchPanel,
                                    WebViewScript,
                                    WheelDust,
                                    SpeedStreaks,
                                    CountUpText>();
}

}  // namespace dl
