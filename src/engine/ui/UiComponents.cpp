/*
 * Hands the interface's component types to ComponentRegistry in a single call.
 */
#include "engine/ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace dl {

void RegisterUiComponents() {
  // The types are template arguments, so the headers above supply their full definitions; a new
  // widget needs both its include and its entry in this list.
  ComponentRegistry::RegisterTypes<Animator,
                                    Button,
                                    Canvas,
                                    EventTrigger,
                                    Image,
                                    RectMask,
                                    RectTransform,
                                    ScrollRect,
                                    Text>();
}

}  // namespace dl
