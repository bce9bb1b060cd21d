/*
 * Loads the game scene through loadingUI, either at once or after a start-up web page.
 * StartWebView wires the page's callbacks, and StartCheck judges each address the page starts on.
 * Page errors, a closing address and the back key all end in GameStart, which acts once and
 * destroys this object.
 */
#include "game/services/WebViewScript.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/webview/WebView.h"
#include "game/windows/UILoading.h"

namespace dl {

DL_DEFINE_COMPONENT(WebViewScript);

void WebViewScript::DescribeFields(FieldTable<WebViewScript>& t) { t.Add("loadingUI", &WebViewScript::loadingUI); }

void WebViewScript::Start() {
  if (Settings::GetBool("webview_at_start")) StartWebView();  // the page first, then the hand-over
  else GameStart();
}

void WebViewScript::GameStart() {
  // Several callbacks and the back key can each get here, for instance an error after an HTTP
  // error; only the first loads the scene.
  if (b_end) return;
  b_end = true;
  if (loadingUI) loadingUI->StartLoadingGameScene();
  else Log::Error("WebViewScript has no loadingUI: the game scene is never loaded");
  Destroy(&gameObject());  // the web view goes with it
}

void WebViewScript::StartWebView() {
  webView_ = gameObject().AddComponent<WebView>();
  WebViewCallbacks cb;
  cb.message = [](const std::string& msg) { Log::Info("cb [%s]", msg.c_str()); };
  cb.error = [this](const std::string& msg) {
    Log::Info("err [%s]", msg.c_str());
    GameStart();
  };
  cb.httpError = [this](const std::string& msg) {
    Log::Info("httpErr [%s]", msg.c_str());
    GameStart();
  };
  cb.loaded = [](const std::string& msg) { Log::Info("ld [%s]", msg.c_str()); };
  cb.started = [this](const std::string& url) {
    Log::Info("started [%s]", url.c_str());
    StartCheck(url);
  };
  webView_->Init(false, "", std::move(cb));
  webView_->Load(Settings::GetString("webview_url"));
  webView_->SetVisibility(true);
  webView_->SetMargins(0, 0, 0, 0);
}

bool WebViewScript::IsStoreLink(const std::string& url, const std::string& prefix) {
  const size_t scheme = prefix.find("://");
  // An empty prefix or one without "://" matches nothing. The length test also keeps url[i] and
  // url[prefix.size()] below within the string.
  if (prefix.empty() || scheme == std::string::npos || url.size() < prefix.size()) return false;
  // The scheme and host: up to the first '/' after "://" (or the prefix's end).
  const size_t hostEnd = std::min(prefix.find('/', scheme + 3), prefix.size());
  for (size_t i = 0; i < hostEnd; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  // The path is compared with letter case, unlike the host.
  if (url.compare(hostEnd, prefix.size() - hostEnd, prefix, hostEnd) != 0) return false;
  // "https://apps.apple.com" must not take "https://apps.apple.com.evil.example".
  if (prefix.back() == '/' || url.size() == prefix.size()) return true;
  // A prefix ending in "/app" takes "/app/id1" and "/app?x" but not "/apple".
  const char next = url[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

void WebViewScript::StartCheck(const std::string& url) {
  Log::Info("%s", url.c_str());
  // Found anywhere in the address, query included, and tested before the store links, so it wins
  // over them.
  if (url.find("close") != std::string::npos) {
    GameStart();
    return;
  }
  for (const char* key : {"store_prefix_android", "store_prefix_ios"}) {
    const std::string prefix = Settings::GetString(key);
    if (!IsStoreLink(url, prefix)) continue;
    // The view steps back from the store address, which is opened outside the game instead.
    webView_->GoBack();
    if (!Application::OpenURL(url)) Log::Warn("the store page \"%s\" could not be opened", url.c_str());
    return;
  }
}

void WebViewScript::Update() {
  // The key is asked for last, so it is not taken while there is no active page to use it.
  if (!webView_ || !webView_->isActiveAndEnabled() || !Input::TakeBackKey()) return;
  if (webView_->CanGoBack()) webView_->GoBack();
  else GameStart();
}

}  // namespace dl
