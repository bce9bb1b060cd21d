// The hand-over from the start scene to the loading of the game scene, and
// the full-screen start-up web page that can stand in front of it. At its
// first frame it hands over at once, unless the setting "webview_at_start"
// asks for the page: StartWebView() shows it until it navigates to an address
// containing "close", fails, or the player backs out; app-store links leave
// the app through the safe opener. Reads the settings "webview_url",
// "store_prefix_android", "store_prefix_ios", "webview_at_start".
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class UILoading;
class WebView;

class WebViewScript : public Behaviour {
  DL_COMPONENT(WebViewScript)

 public:
  UILoading* loadingUI = nullptr;  // the loading screen of the same scene
  bool b_end = false;              // the hand-over has happened

  static void DescribeFields(FieldTable<WebViewScript>& t);

  void Start() override;
  void Update() override;

  void StartWebView();
  WebView* webView() const { return webView_; }

 private:
  void GameStart();
  void StartCheck(const std::string& url);
  WebView* webView_ = nullptr;
};

}  // namespace dl
