// The interface toolkit in one include, and how a window is written in a
// scene or template file. Widgets are components; UiEvents (pointer events)
// and UiRenderer (drawing) are the two engine parts that read them.
//
//   RectTransform  anchorMin, anchorMax, pivot [0..1, 0..1]; anchoredPosition, sizeDelta [reference px]
//                  (the object's "scale" scales it about its pivot)
//   Canvas         sortOrder, scaleMode (0 Fit, 1 MatchWidthOrHeight), match, referenceResolution
//   Image          sprite (UiSprites name), color, raycastTarget, imageType (0 Simple, 1 Sliced, 2 Filled),
//                  fillMethod (0 Horizontal, 1 Vertical, 4 Radial360), fillOrigin, fillAmount,
//                  fillClockwise, preserveAspect
//   Text           text, fontSize, color, alignment (0..8: Upper/Middle/Lower x Left/Center/Right),
//                  bold, wrap, outline, outlineColor, outlineSize, raycastTarget (default off)
//   Button         interactable, targetGraphic, pressedColor, disabledColor; onClick by code
//   ScrollRect     content, viewport, inertia, decelerationRate
//   RectMask       clips drawing and hits below it to its rectangle
//   Animator       controller (states file), defaultState, unscaledTime, speed
//   EventTrigger   pointer events of its object to listeners added by code
//
// A window in a scene file:
//   { "name": "UIRoot", "components": [ { "type": "Canvas", "sortOrder": 0 } ], "children": [
//     { "name": "ShopWin", "components": [
//         { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
//         { "type": "Image", "sprite": "rounded", "imageType": 1, "color": [0, 0, 0, 0.8] } ],
//       "children": [
//         { "name": "CloseBtn", "components": [
//             { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
//               "anchoredPosition": [-30, -30], "sizeDelta": [120, 120] },
//             { "type": "Image", "sprite": "icon_close" },
//             { "type": "Button" } ] },
//         { "name": "Title", "components": [
//             { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
//               "anchoredPosition": [0, -40], "sizeDelta": [-300, 100] },
//             { "type": "Text", "text": "Shop", "fontSize": 72, "bold": true } ] } ] } ] }
// In files Image's `type` is "imageType", since "type" names the component.
#pragma once

#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiSprites.h"
