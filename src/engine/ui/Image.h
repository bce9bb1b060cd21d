// A picture widget: a sprite (UiSprites) in its rectangle, tinted by its
// colour; plain, 9-sliced or filled partway (gauges). With raycastTarget on
// it takes pointer events. Game code sets it; the interface renderer draws it.
//
// A horizontal or vertical fill of a sprite with slice borders keeps its
// ends, as a rounded bar cut short.
#pragma once

#include <string>

#include "engine/ui/UiGraphic.h"

namespace dl {

struct UiSprite;

enum class ImageType : int { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial360 = 4 };

class Image : public UiGraphic {
 public:
  DL_COMPONENT(Image)

  std::string sprite = "white";               // a UiSprites name
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: where the filled part starts: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;                        // 0..1 of the picture shown (Filled)
  bool fillClockwise = true;                   // Radial360
  bool preserveAspect = false;                 // Simple and Filled: fit the sprite's shape inside the rectangle

  static void DescribeFields(FieldTable<Image>& t) {
    DescribeGraphicFields(t);
    t.Add("sprite", &Image::sprite);
    t.Add("imageType", &Image::type);  // "type" names the component in scene files
    t.Add("fillMethod", &Image::fillMethod);
    t.Add("fillOrigin", &Image::fillOrigin);
    t.Add("fillAmount", &Image::fillAmount);
    t.Add("fillClockwise", &Image::fillClockwise);
    t.Add("preserveAspect", &Image::preserveAspect);
  }

  void Emit(UiDrawList& out, const UiFrame& frame) override;
  // The sprite that `sprite` names (looked up again only when the name changes).
  const UiSprite& resolvedSprite();

 private:
  // `keep`: only the part inside it (a horizontal or vertical fill).
  void EmitSliced(UiDrawList& out, const UiRect& r, const UiFrame& frame, const UiSprite& s, uint32_t rgba,
                  const UiRect* keep = nullptr);
  void EmitFilled(UiDrawList& out, const UiRect& r, const UiFrame& frame, const UiSprite& s, uint32_t rgba);
  void EmitRadial(UiDrawList& out, const UiRect& r, const UiSprite& s, uint32_t rgba);

  std::string resolvedName_;
  const UiSprite* resolved_ = nullptr;
};

}  // namespace dl
