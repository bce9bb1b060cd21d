// The light and sky of the race: each road set (and the lobby) has a look (an
// inactive object with RenderSettings and SkyLook); this fades the scene's live
// RenderSettings and the main camera's sky from one look to the next as the
// car reaches a new set, closes the fog in and out while play swaps the lobby
// road for the race's, and whitens the scene for a moment at a crash.
// Called by the track manager (set changes, restarts) and the car (crash);
// reads the segments' positions and the reduced-motion setting.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class GameObject;
class LoadControl;
class RenderSettings;

class LookFader : public Behaviour {
  DL_COMPONENT(LookFader)

 public:
  static inline LookFader* instance = nullptr;

  // ---- scene settings ----
  RenderSettings* liveSettings = nullptr;  // the scene's live settings, written every frame
  GameObject* lobbyLook = nullptr;         // the lobby and the tutorial
  std::vector<GameObject*> setLooks;       // one per road map set, in race order
  float setFadeSeconds = 2.5f;             // unscaled seconds from one set's look to the next
  float enterAhead = 150.0f;               // world units: a new set's look starts fading when its road is this near
  float startFadeSeconds = 1.6f;           // unscaled seconds of the fog's breath at play
  float startFogDip = 0.75f;               // share of the fog distances taken away in the middle of that breath
  Color flashColor{1.0f, 0.97f, 0.9f, 1};  // the crash flash's light
  float flashSeconds = 0.35f;              // unscaled seconds the flash takes to die away
  float flashFogEnd = 12.0f;               // world units: where the fog ends at the flash's peak

  static void DescribeFields(FieldTable<LookFader>& t);

  // What a look sets, in one place so two of them blend.
  struct Look {
    Vec3 sunDirection{0, -1, 0};
    Color sunColor, ambientColor, fogColor;
    float fogStart = 0, fogEnd = 0;
    Color skyTop, skyHorizon;
  };

  void Awake() override;
  void LateUpdate() override;  // advances the fades and writes the result
  void OnDestroy() override;

  // The look of `set` (-1: the lobby): at once, or faded over `seconds` with
  // the fog distances closing in by `fogDip` of themselves at the middle.
  void ShowSet(int set, float seconds = 0.0f, float fogDip = 0.0f);
  // Fades to `set`'s look once `first` (its first segment) comes within
  // enterAhead of the car; a later call replaces a pending one.
  void ShowSetWhenNear(int set, const LoadControl* first);
  // A breath of fog at play, hiding the lobby road giving way to the race's.
  void StartBreath();
  // The crash flash; nothing with reduced motion.
  void Flash();

  int shownSet() const { return target_; }    // the set whose look is shown or coming (-1: lobby)
  float fadeProgress() const;                 // 0..1 of the running fade; 1 when none runs
  float flashAmount() const { return flash_; }
  const Look& shown() const { return shown_; }

 private:
  bool LookOf(int set, Look& out) const;
  void Apply(const Look& look) const;

  Look from_, to_, shown_;
  int target_ = -1;
  float fadeTime_ = 0, fadeSeconds_ = 0, dip_ = 0;
  int pendingSet_ = -2;  // -2: none
  const LoadControl* pendingFirst_ = nullptr;
  float flash_ = 0;  // 0..1
};

}  // namespace dl
