// The start-up web page on the desktop's scripted web view: the hand-over to
// the loading screen, "close" addresses, store links, errors and the back key.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/webview/ScriptedWebView.h"
#include "engine/webview/WebView.h"
#include "game/services/WebViewScript.h"
#include "game/windows/UILoading.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

// The address SetUp stores as webview_url, so it is the first history entry the tests expect.
// kStore begins with the Android store prefix given there.
constexpr const char* kPage = "https://page.example/?os=aos";
constexpr const char* kStore = "https://play.google.com/store/apps/details?id=game";

class StartPage : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    oldAssets_ = Paths::AssetDir();
    std::filesystem::create_directories(assets_.path() / "Scenes");
    // The temporary stream closes at the end of the statement, so the scene file is fully written
    // before the asset directory points at it.
    std::ofstream(assets_.path() / "Scenes/D.json") << R"({"name": "D", "objects": []})";
    Paths::SetAssetDir(assets_.str());
    // Tests override single keys with Settings::Set; TearDown swaps the whole object for an empty
    // one, so none of them has to undo its change.
    Settings::SetJson({{"webview_url", kPage},
                       {"store_prefix_android", "https://play.google.com/store/apps/"},
                       {"store_prefix_ios", "https://apps.apple.com/"},
                       {"webview_at_start", true}});
    Application::SetHeadless(true);  // addresses are logged, not opened
    scenes_ = std::make_unique<SceneManager>(world);
    world.CreateScene("Start");
    loading_ = world.CreateObject("LoadingUI")->AddComponent<UILoading>();
  }
  void TearDown() override {
    Paths::SetAssetDir(oldAssets_);
    Settings::SetJson(nlohmann::json::object());
    Application::SetHeadless(false);
  }
  // The page behaviour with a navigation script, after its first frame.
  WebViewScript& Open(const std::string& script, const std::string& name = "WebView") {
    // Script file and setting are in place before the component exists, and loadingUI before the
    // first frame, so the page finds them whenever it looks. Each call overwrites the same file
    // and moves script_ to the new page.
    const auto path = assets_.path() / "script.json";
    std::ofstream(path) << script;
    Settings::Set("webview_script", path.string());
    script_ = world.CreateObject(name)->AddComponent<WebViewScript>();
    script_->loadingUI = loading_;
    Frames(1);
    return *script_;
  }
  // The cast is unchecked, so this needs a page made by Open() whose backend is the scripted one.
  // A hand-over removes the page's object, so call it only before that.
  ScriptedWebView& View() { return static_cast<ScriptedWebView&>(script_->webView()->backend()); }
  // A started scene load is the sign of a hand-over. It is read from the current loading_, which
  // the table test replaces for each case.
  bool Loading() const { return loading_->sceneLoadOp != nullptr; }

  TempDir assets_;
  std::string oldAssets_;
  // Built on world. As a member of the derived fixture it is destroyed before the base class's
  // members.
  std::unique_ptr<SceneManager> scenes_;
  UILoading* loading_ = nullptr;
  WebViewScript* script_ = nullptr;
};

TEST_F(StartPage, WithoutThePageSettingTheFirstFrameHandsOverAtOnce) {
  Settings::Set("webview_at_start", false);
  // Made directly rather than through Open(), so no script is set and script_ stays null; View()
  // cannot be used here.
  auto* s = world.CreateObject("WebView")->AddComponent<WebViewScript>();
  s->loadingUI = loading_;
  Frames(3);
  EXPECT_TRUE(Loading());
  EXPECT_EQ(world.FindByPath("WebView"), nullptr) << "the behaviour's object is gone";
}

TEST_F(StartPage, ThePageShowsFullScreenAndEachEndOfItHandsOverOnce) {
  struct Case {
    const char* script;
    bool handsOver;
  } cases[] = {
      {R"([])", false},                                                      // the page just stays
      {R"([{"message": "hi"}])", false},                                      // a message changes nothing
      {R"([{"started": "https://page.example/thanks?next=close"}])", true},  // "close" in the query
      {R"([{"started": "https://page.example/closed"}])", true},             // a plain substring test
      {R"([{"error": "net::ERR_NAME_NOT_RESOLVED"}])", true},
      {R"([{"httpError": "404"}])", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A screen that has begun loading keeps its operation: with a shared one, the third case's
    // load would make Loading() true for the last three whatever their pages did.
    loading_ = world.CreateObject("LoadingUI")->AddComponent<UILoading>();  // a fresh screen each case
    // The first two cases leave their pages in the world, so a reused name could find one of those
    // instead of the page under test.
    const std::string name = "WebView" + std::to_string(n++);
    WebViewScript& s = Open(c.script, name);
    ASSERT_NE(s.webView(), nullptr);
    EXPECT_TRUE(s.webView()->visible());
    Frames(5);
    EXPECT_EQ(Loading(), c.handsOver) << c.script;
    EXPECT_EQ(world.FindByPath(name) == nullptr, c.handsOver) << c.script;
  }
}

TEST_F(StartPage, AnErrorAfterACloseAddressStartsTheLoadOnce) {
  Open("[]");
  Frames(1);
  // Counted once the page is up, so only what follows the two queued steps can change it.
  const int warnings = Log::WarningCount();
  // Both in one frame, as a page that closes and then fails to finish would report them.
  View().Queue({WebViewStep::Kind::Started, "https://page.example/close"});
  View().Queue({WebViewStep::Kind::Error, "aborted"});
  Frames(3);
  EXPECT_TRUE(Loading());
  EXPECT_EQ(Log::WarningCount(), warnings) << "the loading screen was asked once";
}

TEST_F(StartPage, AStoreLinkOpensOutsideAndThePageGoesBack) {
  // The pieces join into one array of two steps, an ordinary page and then kStore.
  Open(std::string(R"([{"started": "https://page.example/more"}, {"started": ")") + kStore + R"("}])");
  Frames(3);  // the first page, then one script step a frame
  // The store address is absent and the page before it is current again.
  EXPECT_EQ(View().history(), (std::vector<std::string>{kPage, "https://page.example/more"}));
  EXPECT_NE(Log::LastLine().find(kStore), std::string::npos) << Log::LastLine();
  EXPECT_FALSE(Loading()) << "a store link does not end the page";
}

// A store link is one that begins with a store prefix; an address that only
// carries one (a phishing page's query) stays in the page.
TEST(StoreLinks, OnlyAnAddressThatBeginsWithAStorePrefixIsTheStores) {
  // One prefix ends in a slash and the other right after the host. For the second, a plain prefix
  // test would also accept apps.apple.com.evil.example and apps.apple.comfort.example, so the host
  // has to end where the prefix does.
  const std::string play = "https://play.google.com/store/apps/", apple = "https://apps.apple.com";
  struct Case {
    std::string url, prefix;
    bool store;
  } cases[] = {
      {kStore, play, true},
      {"HTTPS://Play.Google.com/store/apps/details?id=game", play, true},  // scheme and host ignore case
      {"https://evil.example/phish?u=" + play + "details", play, false},
      {"https://play.google.com.evil.example/store/apps/", play, false},
      {"https://play.google.com@evil.example/store/apps/", play, false},
      {"https://play.google.com/store/APPS/details", play, false},  // the path keeps its case
      {"http://play.google.com/store/apps/details", play, false},
      {"https://play.google.com/store/", play, false},
      {"https://apps.apple.com/app/id1", apple, true},
      {"https://apps.apple.com", apple, true},
      {"https://apps.apple.com.evil.example/app", apple, false},
      {"https://apps.apple.comfort.example/", apple, false},
      {kStore, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebViewScript::IsStoreLink(c.url, c.prefix), c.store) << c.url;
}

TEST_F(StartPage, AnAddressThatOnlyCarriesAStorePrefixStaysInThePage) {
  const std::string phish = std::string("https://evil.example/phish?u=") + kStore;
  Open(R"([{"started": ")" + phish + R"("}])");
  Frames(3);
  EXPECT_EQ(View().history(), (std::vector<std::string>{kPage, phish})) << "not sent back nor opened";
  // Headless mode logs an address instead of opening it, so an opened link would show up here.
  EXPECT_EQ(Log::LastLine().find("open"), std::string::npos) << Log::LastLine();
}

TEST_F(StartPage, TheBackKeyGoesBackAPageAndOnTheFirstPageHandsOver) {
  Open(R"([{"started": "https://page.example/more"}])");
  // Lets the scripted step run, so the history holds two pages and the first Escape has one to go
  // back to.
  Frames(2);
  ASSERT_TRUE(View().CanGoBack());
  Input::Enqueue({InputEventType::KeyDown, 0, {}, Key::Escape});
  Frames(1);
  EXPECT_EQ(View().history(), (std::vector<std::string>{kPage}));
  EXPECT_FALSE(Loading());
  // Only kPage is left, so the same key now ends the page. No key-up comes between the two
  // presses, yet each counts.
  Input::Enqueue({InputEventType::KeyDown, 0, {}, Key::Escape});
  Frames(3);
  EXPECT_TRUE(Loading());
}

TEST(WebViewScriptFile, ABadStepIsNamed) {
  std::vector<WebViewStep> steps;
  std::string error;
  EXPECT_TRUE(ScriptedWebView::Parse(R"([{"loaded": "a"}, {"message": "b"}])", steps, error));
  EXPECT_EQ(steps.size(), 2u);
  // In turn: not an array, an unknown step kind, a value that is not a string, and two kinds in
  // one step.
  for (const char* bad : {R"({})", R"([{"jump": "a"}])", R"([{"error": 3}])", R"([{"error": "a", "loaded": "b"}])"}) {
    EXPECT_FALSE(ScriptedWebView::Parse(bad, steps, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace dl::test
