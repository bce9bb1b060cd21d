/*
 * Forwards page requests to a backend, here a scripted page built from the settings, and delivers
 * the backend's queued events to the stored callbacks from Update. Init belongs before Load: a
 * Load that comes first logs a warning but still goes through, and its events meet empty callbacks
 * until Init stores some.
 */
#include "engine/webview/WebView.h"

#include "engine/core/Log.h"
#include "engine/webview/ScriptedWebView.h"

namespace dl {

DL_DEFINE_COMPONENT(WebView);

WebView::WebView() : backend_(std::make_unique<ScriptedWebView>(ScriptedWebView::FromSettings())) {}

WebView::~WebView() = default;

void WebView::Init(bool transparent, const std::string& userAgent, WebViewCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  backend_->Init(transparent, userAgent);
  initialised_ = true;
}

void WebView::Load(const std::string& url) {
  if (!initialised_) Log::Warn("web view: loading \"%s\" before Init", url.c_str());
  backend_->Load(url);
}

void WebView::SetVisibility(bool visible) {
  visible_ = visible;
  backend_->SetVisibility(visible);
}

void WebView::SetMargins(int left, int top, int right, int bottom) { backend_->SetMargins(left, top, right, bottom); }

bool WebView::CanGoBack() const { return backend_->CanGoBack(); }

void WebView::GoBack() { backend_->GoBack(); }

void WebView::Update() { backend_->Pump(callbacks_); }

}  // namespace dl
