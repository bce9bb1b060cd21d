// The hand-over from the start scene to the loading of the game scene, and
// the full-screen start-up web page that can stand in front of it. At its
// first frame it hands over at once, unless the setting "webview_at_start"
// asks for the page: StartWebView() shows it until it navigates to an address
// containing "close", fails, or the player backs out; app-store links leave
// the app through the safe opener (a link is the store's when it starts
// with a store prefix: scheme, host and path, not merely contains it). Reads the settings "webview_url",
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
  // Whether `url` begins with `prefix` as an address: scheme and host alike
  // (letter case aside), then the prefix's path, ending where a path part ends.
  static bool IsStoreLink(const std::string& url, const std::string& prefix);

 private:
  void GameStart();
  void StartCheck(const std::string& url);
  WebView* webView_ = nullptr;
};

}  // namespace dl
