// The interface toolkit, driven through the real frame: layout numbers,
// pointer dispatch from the input queue, buttons, scroll views, the
// animator, text layout caching, image fills and sprites.
//
// [SECTION] Layout
// [SECTION] Pointer dispatch
// [SECTION] Buttons
// [SECTION] Scroll view
// [SECTION] Animator
// [SECTION] Drawing (CPU side)
// [SECTION] Sprites
// [SECTION] On a display
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dev/Scenario.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/os/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSprites.h"
#include "engine/ui/InputSystem.h"

namespace dl {
namespace {

std::vector<std::string>* gLog = nullptr;

// Writes every pointer event it gets as "kind:object".
class UiTestRecorder : public Behaviour,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler {
 public:
  DL_COMPONENT(UiTestRecorder)
  static void DescribeFields(FieldTable<UiTestRecorder>&) {}
  void Note(const char* kind) { gLog->push_back(std::string(kind) + ":" + gameObject().name()); }
  void OnPointerDown(const PointerEventData& e) override {
    Note("down");
    lastPosition = e.position;
  }
  void OnPointerUp(const PointerEventData&) override { Note("up"); }
  void OnPointerClick(const PointerEventData&) override { Note("click"); }
  void OnBeginDrag(const PointerEventData& e) override {
    Note("begin");
    lastPosition = e.position;
  }
  void OnDrag(const PointerEventData&) override { Note("drag"); }
  void OnEndDrag(const PointerEventData& e) override {
    Note("end");
    lastPosition = e.position;
  }
  Vec2 lastPosition{0, 0};
};
DL_REGISTER_COMPONENT(UiTestRecorder);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Screen::SetSize(1080, 1920);
    Log::SetStderrLevel(LogLevel::Off);
    gLog = &log;
    events = std::make_unique<UiEvents>(world);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    events.reset();
    gLog = nullptr;
    Screen::SetSize(1080, 1920);
    Log::SetStderrLevel(LogLevel::Info);
  }

  // A rectangle under `parent` placed by its anchors, pivot, position and size.
  GameObject* Rect(GameObject* parent, const char* name, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    GameObject* g = world.CreateChild(*parent, name);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g;
  }
  // A centred image of `size` at `pos` (reference pixels from the centre).
  GameObject* Box(GameObject* parent, const char* name, Vec2 pos, Vec2 size, bool record = true) {
    GameObject* g = Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    g->AddComponent<Image>();
    if (record) g->AddComponent<UiTestRecorder>();
    return g;
  }
  void Pointer(InputEventType type, Vec2 at, int id = 0) {
    InputEvent e{type};
    e.pointerId = id;
    e.position = at;
    Input::Enqueue(e);
  }
  void Frame(float dt = 1.0f / 60) { world.Tick(dt); }
  void Tap(Vec2 at) {
    Pointer(InputEventType::PointerDown, at);
    Pointer(InputEventType::PointerUp, at);
    Frame();
  }

  World world;
  InputSystem input{world};
  std::unique_ptr<UiEvents> events;
  GameObject* canvas = nullptr;
  std::vector<std::string> log;
};

// One fixture, a suite per part of the toolkit.
using UiLayout = UiTest;
using UiPointer = UiTest;
using UiButton = UiTest;
using UiScrollView = UiTest;
using UiAnimator = UiTest;
using UiDrawing = UiTest;
using UiSpriteAtlas = UiTest;

using Strings = std::vector<std::string>;

// =============================================================================
// [SECTION] Layout
// =============================================================================

TEST_F(UiLayout, AnchorsPivotsAndSizesGiveTheseScreenRectangles) {
  struct Case {
    const char* what;
    Vec2 aMin, aMax, pivot, pos, size;
    UiRect expect;  // screen pixels
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {490, 935, 100, 50}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {970, 1850, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {20, 50, 1040, 1820}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {0, 200}, {0, 1690, 1080, 200}},
      {"half-width band, pivot left", {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 0.5f}, {5, 0}, {10, 80}, {275, 920, 550, 80}},
      {"pivot bottom-right at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {200, 100}, {340, 960, 200, 100}},
  };
  for (const Case& c : cases) {
    GameObject* g = Rect(canvas, c.what, c.aMin, c.aMax, c.pivot, c.pos, c.size);
    const UiRect r = g->GetComponent<RectTransform>()->screenRect();
    EXPECT_FLOAT_EQ(r.x, c.expect.x) << c.what;
    EXPECT_FLOAT_EQ(r.y, c.expect.y) << c.what;
    EXPECT_FLOAT_EQ(r.width, c.expect.width) << c.what;
    EXPECT_FLOAT_EQ(r.height, c.expect.height) << c.what;
  }
}

TEST_F(UiLayout, ChildrenFollowTheirParentsScaleAndTheCanvasFitsTheScreen) {
  // A 400 x 400 parent at half scale; a 100 x 100 child in its top-right corner.
  GameObject* parent = Rect(canvas, "Parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  parent->transform.SetLocalScale({0.5f, 0.5f, 1});
  GameObject* child = Rect(parent, "Child", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
  UiRect r = child->GetComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, 590);
  EXPECT_FLOAT_EQ(r.y, 1010);
  EXPECT_FLOAT_EQ(r.width, 50);

  // Half the reference size on screen: everything halves.
  Screen::SetSize(540, 960);
  GameObject* box = Rect(canvas, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
  r = box->GetComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, 245);
  EXPECT_FLOAT_EQ(r.y, 467.5f);
  EXPECT_FLOAT_EQ(r.width, 50);

  // A taller phone keeps the reference scale (the width limits it) and the
  // canvas grows taller: top-anchored widgets stay at the top edge.
  Screen::SetSize(1080, 2400);
  GameObject* top = Rect(canvas, "Top", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50});
  r = top->GetComponent<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.y, 2330);
  EXPECT_FLOAT_EQ(r.height, 50);
  // A full-screen panel's position is the screen centre in pixels.
  GameObject* panel = Rect(canvas, "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  EXPECT_EQ(panel->GetComponent<RectTransform>()->screenPosition(), Vec2(540, 1200));
}

// =============================================================================
// [SECTION] Pointer dispatch
// =============================================================================

TEST_F(UiPointer, ThePressGoesToTheTopmostTargetAndATargetWithoutTheTouchFlagLetsItThrough) {
  GameObject* under = Box(canvas, "Under", {0, 0}, {400, 400});
  GameObject* over = Box(canvas, "Over", {50, 0}, {400, 400});  // later sibling: drawn on top
  const Vec2 centre(540, 960);

  Tap(centre);
  EXPECT_EQ(log, (Strings{"down:Over", "up:Over", "click:Over"}));

  log.clear();
  over->GetComponent<Image>()->raycastTarget = false;
  Tap(centre);
  EXPECT_EQ(log, (Strings{"down:Under", "up:Under", "click:Under"}));

  // A higher canvas sortOrder is hit first, whatever was made first.
  log.clear();
  GameObject* popup = world.CreateObject("Popup");
  popup->AddComponent<Canvas>()->sortOrder = 5;
  Box(popup, "PopupBox", {0, 0}, {100, 100});
  canvas->GetComponent<Canvas>()->sortOrder = 1;
  Tap(centre);
  EXPECT_EQ(log, (Strings{"down:PopupBox", "up:PopupBox", "click:PopupBox"}));

  // Inactive objects and disabled images take nothing; outside every rectangle nothing happens.
  log.clear();
  popup->SetActive(false);
  under->GetComponent<Image>()->SetEnabled(false);
  Tap(centre);
  Tap({5, 5});
  EXPECT_TRUE(log.empty());
}

TEST_F(UiPointer, ADragBeginsPastTheThresholdAndTheReleaseSendsUpBeforeEndDrag) {
  // Full-screen touch panel.
  GameObject* panel = Rect(canvas, "Touch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  panel->AddComponent<Image>()->color = Color::Clear();  // invisible, still a target
  auto* rec = panel->AddComponent<UiTestRecorder>();

  Pointer(InputEventType::PointerDown, {500, 1000});
  Pointer(InputEventType::PointerMove, {506, 1000});  // 6 px: not yet
  Pointer(InputEventType::PointerMove, {500, 990});   // exactly 10 px: not yet
  Frame();
  EXPECT_EQ(log, (Strings{"down:Touch"}));
  Pointer(InputEventType::PointerMove, {500, 989});  // 11 px
  Pointer(InputEventType::PointerUp, {500, 700});
  Frame();
  EXPECT_EQ(log, (Strings{"down:Touch", "begin:Touch", "drag:Touch", "drag:Touch", "up:Touch", "end:Touch"}));
  EXPECT_EQ(rec->lastPosition, Vec2(500, 700));  // end-drag carries the release position

  // On a half-size screen the threshold is 5 screen pixels.
  log.clear();
  Screen::SetSize(540, 960);
  Pointer(InputEventType::PointerDown, {200, 500});
  Pointer(InputEventType::PointerMove, {200, 494});
  Pointer(InputEventType::PointerUp, {200, 494});
  Frame();
  EXPECT_EQ(log, (Strings{"down:Touch", "begin:Touch", "drag:Touch", "up:Touch", "end:Touch"}));
}

TEST_F(UiPointer, APressUnderWayGetsItsReleaseAfterTheTouchFlagGoesOff) {
  GameObject* panel = Rect(canvas, "Touch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* img = panel->AddComponent<Image>();
  panel->AddComponent<UiTestRecorder>();
  Pointer(InputEventType::PointerDown, {300, 300});
  Frame();
  img->raycastTarget = false;  // touch input switched off while the finger is down
  Pointer(InputEventType::PointerUp, {300, 300});
  Pointer(InputEventType::PointerDown, {300, 300});  // a new press finds nothing
  Pointer(InputEventType::PointerUp, {300, 300});
  Frame();
  EXPECT_EQ(log, (Strings{"down:Touch", "up:Touch"}));  // released, but not a click: it no longer takes ray casts
}

TEST_F(UiPointer, TwoFingersAreTrackedApart) {
  Box(canvas, "Left", {-300, 0}, {300, 300});
  Box(canvas, "Right", {300, 0}, {300, 300});
  Pointer(InputEventType::PointerDown, {240, 960}, 0);
  Pointer(InputEventType::PointerDown, {840, 960}, 1);
  Pointer(InputEventType::PointerUp, {840, 960}, 1);
  Pointer(InputEventType::PointerUp, {240, 960}, 0);
  Frame();
  EXPECT_EQ(log, (Strings{"down:Left", "down:Right", "up:Right", "click:Right", "up:Left", "click:Left"}));
  EXPECT_TRUE(Input::PrimaryPointerDown());
}

// =============================================================================
// [SECTION] Buttons
// =============================================================================

TEST_F(UiButton, AButtonClicksOnAReleaseOverItselfAfterAPressOnItWithoutADrag) {
  GameObject* btn = Box(canvas, "Btn", {0, 0}, {300, 120}, false);
  auto* button = btn->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&clicks] { ++clicks; });
  // The label is a ray-cast target too; its press reaches the button above it.
  GameObject* label = Rect(btn, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  label->AddComponent<Text>()->raycastTarget = true;
  Box(canvas, "Other", {0, 400}, {300, 120});
  const Vec2 centre(540, 960);

  Tap(centre);
  EXPECT_EQ(clicks, 1);

  // Pressed tint while held.
  Pointer(InputEventType::PointerDown, centre);
  Frame();
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(btn->GetComponent<Image>()->tint, button->pressedColor);
  // Released over another object: no click for either.
  Pointer(InputEventType::PointerUp, {540, 1360});
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->pressed());

  // A drag (even one that comes back) is not a click.
  Pointer(InputEventType::PointerDown, centre);
  Pointer(InputEventType::PointerMove, {540, 1000});
  Pointer(InputEventType::PointerUp, centre);
  Frame();
  EXPECT_EQ(clicks, 1);

  // Not interactable: no click, disabled tint.
  button->interactable = false;
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(btn->GetComponent<Image>()->tint, button->disabledColor);
  button->interactable = true;
  Tap(centre);
  EXPECT_EQ(clicks, 2);

  // The object the first release ended on was never pressed: it heard nothing.
  EXPECT_TRUE(log.empty());
}

TEST_F(UiButton, ClickByNameTravelsTheInputPathToTheNamedButton) {
  GameObject* btn = Box(canvas, "PlayBtn", {0, -300}, {300, 120}, false);
  int clicks = 0;
  btn->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });

  EXPECT_TRUE(UiEvents::ClickByName("PlayBtn"));
  EXPECT_EQ(clicks, 0);  // queued: delivered by the next frame's input phase
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Input::PrimaryPointerDown());

  // A popup over the button takes the click, as a finger would find it.
  Box(canvas, "Cover", {0, -300}, {600, 600});
  EXPECT_TRUE(UiEvents::ClickByName("PlayBtn"));
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log, (Strings{"down:Cover", "up:Cover", "click:Cover"}));

  EXPECT_FALSE(UiEvents::ClickByName("NoSuchButton"));
  btn->SetActive(false);
  EXPECT_FALSE(UiEvents::ClickByName("PlayBtn"));

  // A scenario's "click" step comes here too.
  btn->SetActive(true);
  world.FindActive("Cover")->SetActive(false);
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scenario.Parse(R"([{"at": 0, "click": "PlayBtn"}])", "test", error)) << error;
  scenario.PlayDue(0);
  Frame();
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiButton, AWindowWrittenInASceneFileLaysOutAndClicks) {
  const auto objects = nlohmann::json::parse(R"([
    { "name": "UIRoot", "components": [ { "type": "Canvas", "sortOrder": 2 } ], "children": [
      { "name": "ShopWin", "components": [
          { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
          { "type": "Image", "sprite": "rounded", "imageType": 1, "color": [0, 0, 0, 0.8], "raycastTarget": false },
          { "type": "ScrollRect", "content": "Content", "inertia": false } ],
        "children": [
          { "name": "CloseBtn", "components": [
              { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                "anchoredPosition": [-30, -30], "sizeDelta": [120, 120] },
              { "type": "Image", "sprite": "icon_close", "color": "#FF4040" },
              { "type": "Button", "pressedColor": [0.5, 0.5, 0.5, 1] } ] },
          { "name": "Content", "components": [
              { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                "sizeDelta": [980, 1240] } ] },
          { "name": "Title", "components": [
              { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                "anchoredPosition": [0, -40], "sizeDelta": [-300, 100] },
              { "type": "Text", "text": "Shop", "fontSize": 72, "bold": true, "alignment": 1 } ] } ] } ] } ])");
  Scene& scene = world.CreateScene("D", false);
  LoadProblems problems;
  problems.file = "Scenes/D";
  ObjectJson::BuildAll(objects, nullptr, &scene, problems);
  world.ActivateScene(scene);
  ASSERT_TRUE(problems.ok()) << problems.lines.front();

  GameObject* close = world.FindActive("CloseBtn");
  ASSERT_NE(close, nullptr);
  const UiRect r = close->GetComponent<RectTransform>()->screenRect();
  EXPECT_EQ(r.x, 1080 - 30 - 120);
  EXPECT_EQ(r.y, 1920 - 30 - 120);
  EXPECT_NEAR(close->GetComponent<Image>()->color.g, 64 / 255.0f, 1e-6);
  EXPECT_EQ(world.FindActive("ShopWin")->GetComponent<ScrollRect>()->content,
            world.FindActive("Content")->GetComponent<RectTransform>());
  EXPECT_EQ(world.FindActive("Title")->GetComponent<Text>()->alignment, TextAlignment::UpperCenter);

  int closes = 0;
  close->GetComponent<Button>()->onClick.AddListener([&closes] { ++closes; });
  EXPECT_TRUE(UiEvents::ClickByName("CloseBtn"));
  Frame();
  EXPECT_EQ(closes, 1);

  // "type" names the component, so Image's own type is written "imageType".
  LoadProblems bad;
  ObjectJson::Build(nlohmann::json::parse(R"({ "name": "X", "components": [ { "type": "Image", "fillAmount": "full" } ] })"),
                    nullptr, &world.templateStore(), bad);
  EXPECT_FALSE(bad.ok());
}

// =============================================================================
// [SECTION] Scroll view
// =============================================================================

TEST_F(UiScrollView, AScrollViewDragsItsContentWithinItsEdgesAndRowsDoNotClickWhenDragged) {
  // A 1000 x 1000 viewport at the centre (y 460..1460), content 2000 tall hanging from its top.
  GameObject* view = Box(canvas, "View", {0, 0}, {1000, 1000}, false);
  view->AddComponent<RectMask>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->inertia = false;
  GameObject* content = Rect(view, "Content", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1000, 2000});
  scroll->content = content->GetComponent<RectTransform>();
  GameObject* row = Box(content, "Row", {0, 0}, {800, 100}, false);
  auto* rowRt = row->GetComponent<RectTransform>();
  rowRt->anchorMin = rowRt->anchorMax = {0.5f, 1};
  rowRt->anchoredPosition = {0, -100};  // its centre 100 below the content's top: y 1360
  int clicks = 0;
  row->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });

  // Drag up 300 px starting on the row: the content follows from the threshold on, no click.
  Pointer(InputEventType::PointerDown, {540, 1360});
  Pointer(InputEventType::PointerMove, {540, 1371});
  Pointer(InputEventType::PointerMove, {540, 1660});
  Pointer(InputEventType::PointerUp, {540, 1660});
  Frame();
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 300);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(row->GetComponent<Button>()->pressed());

  // Far past the end: the content's bottom stops at the view's bottom (1000 of travel).
  scroll->ScrollBy(5000);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 1000);
  scroll->ScrollBy(-5000);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 0);

  // The row scrolled out of the view is clipped away from pointer hits.
  scroll->ScrollBy(400);  // the row's centre is now at y 1760, above the view
  Tap({540, 1760});
  EXPECT_EQ(clicks, 0);
  scroll->ScrollBy(-400);
  Tap({540, 1360});
  EXPECT_EQ(clicks, 1);

  // With inertia a flick glides on after the release, slows down, and stops at the end.
  scroll->inertia = true;
  Pointer(InputEventType::PointerDown, {540, 1000});
  Frame();
  for (int i = 1; i <= 4; ++i) {
    Pointer(InputEventType::PointerMove, {540, 1000.0f + 40.0f * static_cast<float>(i)});
    Frame();
  }
  Pointer(InputEventType::PointerUp, {540, 1160});
  Frame();
  const float released = scroll->content->anchoredPosition.y;
  const float speed = scroll->velocity();
  EXPECT_GT(speed, 1000);  // about 40 px a frame at 60 frames a second
  Frame();
  EXPECT_GT(scroll->content->anchoredPosition.y, released);
  EXPECT_LT(scroll->velocity(), speed);
  for (int i = 0; i < 600 && scroll->velocity() != 0; ++i) Frame();
  EXPECT_EQ(scroll->velocity(), 0);
  EXPECT_LE(scroll->content->anchoredPosition.y, 1000);
}

// =============================================================================
// [SECTION] Animator
// =============================================================================

AnimatorState State(const char* name, const char* clip, float length, const char* next) {
  AnimatorState s;
  s.name = name;
  s.clip = clip;
  s.length = length;
  s.next = next;
  return s;
}

TEST_F(UiAnimator, AnimatorEndsClipsWithAnEventAndMovesToTheNextState) {
  GameObject* win = Rect(canvas, "Result", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  GameObject* count = Rect(win, "Count", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  win->SetActive(false);
  auto* ani = win->AddComponent<Animator>();
  AnimatorState countDown = State("CountDown", "Result_CountDown", 1.0f, "Result_ResultOn");
  AnimatorTrack move;
  move.path = "Count";
  move.property = AnimatedProperty::AnchoredPosition;
  move.keys = {{0, Vec4(0, 0, 0, 0)}, {1, Vec4(100, -200, 0, 0)}};
  countDown.tracks.push_back(move);
  AnimatorTrack hide;
  hide.path = "Count";
  hide.property = AnimatedProperty::Active;
  hide.keys = {{0, Vec4(1)}, {0.5f, Vec4(0)}};
  countDown.tracks.push_back(hide);
  ani->AddState(countDown);
  ani->AddState(State("Result_ResultOn", "UI_Result_ResultOn", 0.5f, ""));
  Strings ended;
  ani->onClipEnd.AddListener([&ended](const std::string& clip) { ended.push_back(clip); });

  // Enabling enters the first state; UI animation runs on unscaled time.
  win->SetActive(true);
  Time::SetTimeScale(0);
  EXPECT_EQ(ani->GetCurrentClipName(), "Result_CountDown");
  for (int i = 0; i < 3; ++i) Frame(0.125f);
  EXPECT_FLOAT_EQ(count->GetComponent<RectTransform>()->anchoredPosition.x, 37.5f);
  EXPECT_TRUE(count->activeSelf());
  Frame(0.125f);  // 0.5 s: the active key switches it off
  EXPECT_FALSE(count->activeSelf());
  for (int i = 0; i < 3; ++i) Frame(0.125f);
  EXPECT_TRUE(ended.empty());
  Frame(0.125f);  // 1 s: the clip ends
  EXPECT_EQ(ended, (Strings{"Result_CountDown"}));
  EXPECT_EQ(ani->GetCurrentClipName(), "UI_Result_ResultOn");
  EXPECT_EQ(count->GetComponent<RectTransform>()->anchoredPosition, Vec2(100, -200));  // the clip's last pose
  for (int i = 0; i < 10; ++i) Frame(0.125f);
  EXPECT_EQ(ended, (Strings{"Result_CountDown", "UI_Result_ResultOn"}));  // once each; the last state holds
  EXPECT_TRUE(ani->clipEnded());
  Time::SetTimeScale(1);

  // Shown again, the sequence starts over; a Play made while hidden wins over that.
  win->SetActive(false);
  win->SetActive(true);
  EXPECT_EQ(ani->currentStateName(), "CountDown");
  EXPECT_EQ(count->GetComponent<RectTransform>()->anchoredPosition, Vec2(0, 0));  // the first pose at once,
  EXPECT_TRUE(count->activeSelf());  // switched on again from inside the window's activation
  win->SetActive(false);
  EXPECT_TRUE(ani->Play("Result_ResultOn"));
  win->SetActive(true);
  EXPECT_EQ(ani->GetCurrentClipName(), "UI_Result_ResultOn");
  EXPECT_FALSE(ani->Play("Nope"));
  EXPECT_EQ(ani->GetCurrentClipName(), "UI_Result_ResultOn");
}

TEST_F(UiAnimator, AnimatorListenerMayChooseTheNextStateAndLoopsRepeatTheirEvent) {
  GameObject* btn = Rect(canvas, "Booster", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  auto* ani = btn->AddComponent<Animator>();
  AnimatorState pulse = State("Pulse", "Booster_Pulse", 0.25f, "");
  pulse.loop = true;
  ani->AddState(State("Intro", "Booster_Intro", 0.1f, "Idle"));
  ani->AddState(State("Idle", "Booster_Idle", 1, ""));
  ani->AddState(pulse);
  Strings ended;
  ani->onClipEnd.AddListener([&](const std::string& clip) {
    ended.push_back(clip);
    if (clip == "Booster_Intro") ani->Play("Pulse");  // instead of "Idle"
  });
  ani->Play("Intro");
  ani->Advance(0.15f);
  EXPECT_EQ(ani->currentStateName(), "Pulse");
  ani->Advance(0.3f);  // through one loop
  ani->Advance(0.25f);
  EXPECT_EQ(ended, (Strings{"Booster_Intro", "Booster_Pulse", "Booster_Pulse"}));
  EXPECT_EQ(ani->currentStateName(), "Pulse");
}

TEST_F(UiAnimator, AnimatorStatesFileKeepsGoodTracksAndReportsBadOnes) {
  const int warningsBefore = Log::WarningCount();
  std::string def;
  const auto states = Animator::ParseStates(R"({
    "default": "Off",
    "states": [
      { "name": "On", "clip": "OptionBtnOn", "length": 0.2,
        "tracks": [ { "path": "Knob", "property": "anchoredPosition", "keys": [[0.2, 40, 0], [0, -40, 0]] },
                    { "path": "Knob", "property": "wobble", "keys": [[0, 1]] },
                    { "path": "", "property": "scale", "keys": [[0, 2]] } ] },
      { "name": "Off", "length": -1 },
      { "clip": "nameless" } ] })",
                                            "Anim/Option", &def);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(def, "Off");
  EXPECT_EQ(states[0].clip, "OptionBtnOn");
  ASSERT_EQ(states[0].tracks.size(), 2u);  // the unknown property is dropped
  EXPECT_EQ(states[0].tracks[0].Evaluate(0.05f), Vec4(-20, 0, 0, 1));  // keys sorted by time
  EXPECT_EQ(states[0].tracks[1].Evaluate(0), Vec4(2, 2, 0, 1));        // one scale value is uniform
  EXPECT_EQ(states[1].clip, "Off");
  EXPECT_EQ(states[1].length, 0);
  EXPECT_EQ(Log::WarningCount() - warningsBefore, 3);
  EXPECT_TRUE(Animator::ParseStates("not json", "Anim/Broken").empty());

  // Fields of the wrong kind: each is one line naming the file and field.
  std::vector<std::string> problems;
  const auto typed = Animator::ParseStates(R"({"default": 3, "states": [
      {"name": "A", "clip": 5, "next": [], "loop": "yes", "length": 1e300,
       "tracks": [{"path": 1, "property": "alpha", "keys": [[0, 1]]}, {"property": {}}]}]})",
                                           "Anim/Typed", nullptr, &problems);
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].clip, "A");
  EXPECT_FALSE(typed[0].loop);
  for (const char* field : {"\"default\"", "\"clip\"", "\"next\"", "\"loop\"", "\"length\"", "\"path\"",
                            "\"property\""}) {
    EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                            [&](const std::string& l) {
                              return l.rfind("Anim/Typed", 0) == 0 && l.find(field) != std::string::npos;
                            }),
              1)
        << field;
  }
}

// =============================================================================
// [SECTION] Drawing (CPU side)
// =============================================================================

float TriangleArea(const std::vector<UiVertex>& v) {
  float area = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    area += std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) * 0.5f;
  return area;
}

TEST_F(UiDrawing, FilledImagesCoverTheirFillAmountOfTheRectangle) {
  GameObject* g = Box(canvas, "Gauge", {0, 0}, {400, 200}, false);
  auto* img = g->GetComponent<Image>();
  auto* rt = g->GetComponent<RectTransform>();
  img->type = ImageType::Filled;
  UiRenderer renderer;
  // Radial fills sweep an angle: on a square, wedges of eighths from an
  // edge's midpoint cover exactly that share of the area.
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Vec2 size;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, {400, 200}}, {FillMethod::Horizontal, 1, 0.6f, {400, 200}},
      {FillMethod::Vertical, 0, 0.5f, {400, 200}},    {FillMethod::Radial360, 2, 0.125f, {200, 200}},
      {FillMethod::Radial360, 0, 0.375f, {200, 200}}, {FillMethod::Radial360, 3, 0.75f, {200, 200}},
      {FillMethod::Radial360, 1, 1.0f, {200, 200}},   {FillMethod::Radial360, 2, 0.0f, {200, 200}},
      {FillMethod::Horizontal, 0, 1.5f, {400, 200}},  // clamped to the whole
  };
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillAmount = c.amount;
    rt->sizeDelta = c.size;
    const auto& v = renderer.Build(1080, 1920).vertices();
    EXPECT_NEAR(TriangleArea(v), std::min(c.amount, 1.0f) * c.size.x * c.size.y, 1.0f)
        << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
  }
  // Horizontal from the right starts at the right edge.
  rt->sizeDelta = {400, 200};
  img->fillMethod = FillMethod::Horizontal;
  img->fillOrigin = 1;
  img->fillAmount = 0.25f;
  float minX = 1e9f;
  for (const UiVertex& p : renderer.Build(1080, 1920).vertices()) minX = std::min(minX, p.x);
  EXPECT_FLOAT_EQ(minX, 340 + 300);
}

TEST_F(UiDrawing, TextIsLaidOutAgainOnlyWhenItChanges) {
  GameObject* g = Rect(canvas, "Timer", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
  auto* text = g->AddComponent<Text>();
  text->text = "59";
  text->outline = false;
  UiRenderer renderer;
  const size_t quads = renderer.Build(1080, 1920).vertices().size() / 6;
  if (text->layoutCount() == 1 && quads == 0) GTEST_SKIP() << "DejaVu fonts are not installed";
  EXPECT_EQ(quads, 2u);
  for (int i = 0; i < 5; ++i) renderer.Build(1080, 1920);
  EXPECT_EQ(text->layoutCount(), 1);

  text->text = "58";
  renderer.Build(1080, 1920);
  renderer.Build(1080, 1920);
  EXPECT_EQ(text->layoutCount(), 2);
  text->text = std::string("5") + "8";  // equal text, new string: no new layout
  renderer.Build(1080, 1920);
  EXPECT_EQ(text->layoutCount(), 2);

  // Scaling the object (an animation) reuses the layout; the outline adds an edge run.
  g->transform.SetLocalScale({2, 2, 1});
  renderer.Build(1080, 1920);
  EXPECT_EQ(text->layoutCount(), 2);
  text->outline = true;
  EXPECT_EQ(renderer.Build(1080, 1920).vertices().size() / 6, 4u);
  EXPECT_EQ(text->layoutCount(), 3);

  // Alignment places the block: left-aligned starts at the rectangle's left edge.
  g->transform.SetLocalScale({1, 1, 1});
  text->alignment = TextAlignment::MiddleLeft;
  float minX = 1e9f;
  for (const UiVertex& p : renderer.Build(1080, 1920).vertices()) minX = std::min(minX, p.x);
  EXPECT_NEAR(minX, 340, 6);

  // Wrapping a long line makes the block taller.
  text->text = "many words that cannot fit on one line";
  renderer.Build(1080, 1920);
  const float oneLine = text->preferredSize().y;
  text->wrap = true;
  renderer.Build(1080, 1920);
  EXPECT_GT(text->preferredSize().y, 2 * oneLine);
  EXPECT_LE(text->preferredSize().x, 400);
}

TEST_F(UiDrawing, EverySizeIsDrawnHoweverManyAreUsed) {
  GameObject* g = Rect(canvas, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 400});
  auto* text = g->AddComponent<Text>();
  text->text = "Ab";
  UiRenderer renderer;
  renderer.Build(1080, 1920);
  if (text->layoutCount() == 1 && renderer.Build(1080, 1920).vertices().empty())
    GTEST_SKIP() << "DejaVu fonts are not installed";
  // A label that keeps its size while the others come and go.
  GameObject* kept = Rect(canvas, "Kept", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 600}, {400, 100});
  auto* keptText = kept->AddComponent<Text>();
  keptText->text = "K";
  keptText->outline = false;
  const int evictedBefore = UiFont::evictedFaces();
  // Each outlined size takes two faces: 150 sizes are far more than stay open.
  for (int size = 10; size < 160; ++size) {
    text->fontSize = size;
    const size_t quads = renderer.Build(1080, 1920).vertices().size() / 6;
    ASSERT_EQ(text->undrawnLetters(), 0) << "size " << size;
    ASSERT_EQ(quads, 1u + 4u) << "size " << size;  // "K", and "Ab" with its outline
  }
  EXPECT_GT(UiFont::evictedFaces(), evictedBefore);
  EXPECT_LE(UiFont::openFaces(), 64);
  // A size closed long ago opens again, drawn as the first time.
  text->fontSize = 10;
  EXPECT_EQ(renderer.Build(1080, 1920).vertices().size() / 6, 5u);
  EXPECT_EQ(text->undrawnLetters(), 0);
}

TEST_F(UiDrawing, LettersDejaVuLacksComeFromTheFallbackAndUnknownOnesAreCounted) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"))
    GTEST_SKIP() << "fonts-nanum is not installed";
  GameObject* g = Rect(canvas, "Message", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 400});
  auto* text = g->AddComponent<Text>();
  text->outline = false;
  text->fontSize = 40;
  text->text = "?";
  UiRenderer renderer;
  renderer.Build(1080, 1920);
  const float question = text->preferredSize().x;
  if (question <= 0) GTEST_SKIP() << "DejaVu fonts are not installed";
  text->text = "\xED\x95\x9C";  // U+D55C, a Hangul syllable: a square letter, wider than '?'
  EXPECT_EQ(renderer.Build(1080, 1920).vertices().size() / 6, 1u);
  EXPECT_EQ(text->undrawnLetters(), 0);
  EXPECT_GT(text->preferredSize().x, 1.5f * question);
  text->bold = true;
  text->text = "\xEA\xB4\x91\xEA\xB3\xA0 OK";  // bold Hangul beside Latin letters
  renderer.Build(1080, 1920);
  EXPECT_EQ(text->undrawnLetters(), 0);
  text->text = "a\xEE\x80\x80" "b";  // U+E000, private use: no font has it
  renderer.Build(1080, 1920);
  EXPECT_EQ(text->undrawnLetters(), 1);
}

TEST_F(UiDrawing, MasksClipDrawingAndScaleZeroHidesATree) {
  GameObject* view = Box(canvas, "View", {0, 0}, {200, 200}, false);
  view->GetComponent<Image>()->SetEnabled(false);
  view->AddComponent<RectMask>();
  Box(view, "Inside", {0, 0}, {50, 50}, false);
  Box(view, "Outside", {0, 500}, {50, 50}, false);
  UiRenderer renderer;
  const UiDrawList& list = renderer.Build(1080, 1920);
  EXPECT_EQ(list.vertices().size(), 6u);  // the outside box is culled
  ASSERT_EQ(list.commands().size(), 1u);
  EXPECT_TRUE(list.commands()[0].clipped);
  EXPECT_FLOAT_EQ(list.commands()[0].clip.width, 200);

  view->transform.SetLocalScale({0, 0, 1});  // the way a window is hidden during a pause
  EXPECT_TRUE(renderer.Build(1080, 1920).vertices().empty());
}

// Plain fills read no texture and, at full alpha, are drawn without blending;
// one over the whole screen drops what lies under it and says so, so the 3D
// picture under it is not drawn either.
TEST_F(UiDrawing, AnOpaqueFillOverTheWholeScreenHidesWhatIsUnderIt) {
  struct Case {
    const char* what;
    Vec2 size;
    float alpha;
    bool masked;
    bool covers;
  };
  const Case cases[] = {
      {"opaque, whole screen", {1080, 1920}, 1, false, true},
      {"opaque, larger than the screen", {1200, 2000}, 1, false, true},
      {"a pixel short", {1080, 1919}, 1, false, false},
      {"translucent", {1080, 1920}, 0.99f, false, false},
      {"inside a mask", {1080, 1920}, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* root = world.CreateObject(c.what);
    root->AddComponent<Canvas>();
    GameObject* under = Box(root, "Under", {0, 0}, {100, 100}, false);
    under->GetComponent<Image>()->sprite = "circle";
    GameObject* parent = root;
    if (c.masked) {
      parent = Box(root, "View", {0, 0}, {1080, 1920}, false);
      parent->GetComponent<Image>()->SetEnabled(false);
      parent->AddComponent<RectMask>();
    }
    GameObject* cover = Box(parent, "Cover", {0, 0}, c.size, false);
    cover->GetComponent<Image>()->color = {0.2f, 0.1f, 0.3f, c.alpha};
    GameObject* over = Box(root, "Over", {0, 0}, {100, 100}, false);
    over->GetComponent<Image>()->sprite = "circle";

    UiRenderer renderer;
    const UiDrawList& list = renderer.Build(1080, 1920);
    EXPECT_EQ(list.coversScreen(), c.covers);
    EXPECT_EQ(list.vertices().size(), c.covers ? 12u : 18u);  // the box under the cover is dropped
    const std::vector<UiDrawCommand>& cmds = list.commands();
    ASSERT_EQ(cmds.size(), c.covers ? 2u : 3u);
    const UiDrawCommand& fill = cmds[cmds.size() - 2];
    EXPECT_EQ(fill.texture, UiTexture::None);
    EXPECT_EQ(fill.opaque, c.alpha == 1);
    EXPECT_EQ(cmds.back().texture, UiTexture::Sprites);
    EXPECT_FALSE(cmds.back().opaque);
    root->SetActive(false);  // the next case draws alone
  }
}

// =============================================================================
// [SECTION] Sprites
// =============================================================================

TEST_F(UiSpriteAtlas, SpritesArePaintedByCodeAndUnknownNamesFallBackToWhiteOnce) {
  for (const char* name : {"white", "rounded", "circle", "blue_cube", "red_cube", "coin", "gauge_bg", "gauge_fill",
                           "digit_a_0", "digit_a_9", "digit_b_0", "digit_b_9", "icon_pause", "icon_back",
                           "icon_booster", "icon_home", "icon_replay", "arrow_left", "arrow_right"})
    EXPECT_NE(UiSprites::TryFind(name), nullptr) << name;
  // The cube's faces are its colour, shaded: the left face is the pink itself.
  const Color left = UiSprites::ColorAt(*UiSprites::TryFind("red_cube"), 0.3f, 0.35f);
  EXPECT_NEAR(left.r, 0.85f, 0.02f);
  EXPECT_NEAR(left.g, 0.43f * 0.85f, 0.02f);
  EXPECT_NEAR(UiSprites::ColorAt(*UiSprites::TryFind("circle"), 0.5f, 0.5f).a, 1, 1e-3);
  EXPECT_EQ(UiSprites::ColorAt(*UiSprites::TryFind("circle"), 0.01f, 0.01f).a, 0);
  // The game's own pictures join at start-up; once the atlas is painted a
  // late one is refused, not half drawn.
  UiSprites::Register("late_sprite", [] { return paint::Icon([](Vec2 p) { return paint::Circle(p, {64, 64}, 30); }); });
  EXPECT_EQ(UiSprites::TryFind("late_sprite"), nullptr);
  EXPECT_NE(Log::LastLine().find("\"late_sprite\" is registered after painting began"), std::string::npos);

  // Given up once the GPU has them, the pixels come back the same when asked for.
  const std::vector<uint8_t> painted = UiSprites::pixels();
  UiSprites::ReleasePixels();
  EXPECT_TRUE(UiSprites::pixels() == painted);

  const int before = Log::WarningCount();
  EXPECT_EQ(UiSprites::Find("no_such_sprite").name, "white");
  EXPECT_EQ(UiSprites::Find("no_such_sprite").name, "white");
  EXPECT_EQ(Log::WarningCount() - before, 1);
}


// =============================================================================
// [SECTION] On a display
// =============================================================================

TEST(UiOnDisplay, TheOverlayDrawsImagesAndTextOverTheScene) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  World world;
  Window window;
  WindowConfig cfg;
  cfg.maxFps = 0;
  ASSERT_TRUE(window.Open(cfg));
  auto renderer = std::make_unique<Renderer>();
  world.AddSystem(renderer.get());
  UiRenderer ui;
  renderer->AddOverlay(&ui);

  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto rect = [&](GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size) {
    GameObject* g = world.CreateChild(*parent, "W");
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g;
  };
  rect(canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0})->AddComponent<Image>()->color = {1, 0, 0, 1};
  rect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200})->AddComponent<Image>();
  Image* half = rect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {400, 100})->AddComponent<Image>();
  half->color = {0, 0, 1, 1};
  half->type = ImageType::Filled;
  half->fillAmount = 0.5f;
  Text* label = rect(canvas, {0, 1}, {0, 1}, {200, -100}, {400, 200})->AddComponent<Text>();
  label->text = "88";
  label->fontSize = 120;
  label->color = {0, 1, 0, 1};

  window.PollEvents();
  world.Tick(1.0f / 60);
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(Screenshot::ReadPixels(window.widthPx(), window.heightPx(), rgb));
  const int w = window.widthPx(), h = window.heightPx();  // 540 x 960: half the reference size
  auto at = [&](int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return Vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
  };
  EXPECT_GT(at(5, 5).x, 0.95f);                 // the red backdrop
  EXPECT_GT(at(w / 2, h / 2).y, 0.95f);         // the white box in the middle
  EXPECT_GT(at(w / 2 - 60, h / 2 + 200).z, 0.95f);  // the gauge's filled left half
  EXPECT_GT(at(w / 2 + 60, h / 2 + 200).x, 0.95f);  // its empty right half shows the backdrop
  int green = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (at(x, y).y > 0.8f && at(x, y).x < 0.3f) ++green;
  EXPECT_GT(green, 200);  // the digits
  EXPECT_GT(ui.lastDrawCalls(), 1);  // sprites and glyphs

  // A still interface is drawn again from what the GPU already holds; a change is sent.
  const int uploads = ui.uploads();
  EXPECT_GE(uploads, 1);
  window.Swap();
  window.PollEvents();
  world.Tick(1.0f / 60);
  EXPECT_EQ(ui.uploads(), uploads);
  std::vector<uint8_t> again;
  ASSERT_TRUE(Screenshot::ReadPixels(w, h, again));
  EXPECT_EQ(again, rgb) << "the same picture from the kept triangles";
  label->text = "8";
  window.Swap();
  window.PollEvents();
  world.Tick(1.0f / 60);
  EXPECT_EQ(ui.uploads(), uploads + 1);
  renderer->RemoveOverlay(&ui);
  ui.ReleaseGl();
  world.RemoveSystem(renderer.get());
  renderer.reset();
  window.Close();
  Input::Reset();
}

}  // namespace
}  // namespace dl
