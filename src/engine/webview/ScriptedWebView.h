// The desktop's web view: no browser, a navigation script instead. Loading
// an address starts it and finishes it on the following frames, then the
// script's steps play one per frame, as a page the player clicks through
// would: {"started": url} (the page navigates; "loaded" follows), {"loaded":
// url}, {"message": text}, {"error": text}, {"httpError": text}. Events reach
// the callbacks at the next frame; going back returns to the previous address
// of the history and drops what the abandoned page still had to report. The
// script is a JSON file named by the setting "webview_script" (a file path;
// empty: no steps).
#pragma once

#include <string>
#include <vector>

#include "engine/webview/WebView.h"

namespace dl {

struct WebViewStep {
  enum class Kind { Started, Loaded, Message, Error, HttpError };
  Kind kind = Kind::Loaded;
  std::string text;
};

class ScriptedWebView final : public WebViewBackend {
 public:
  ScriptedWebView() = default;
  explicit ScriptedWebView(std::vector<WebViewStep> script) : script_(std::move(script)) {}

  // Parses a script; false with `error` naming the step at fault.
  static bool Parse(const std::string& text, std::vector<WebViewStep>& out, std::string& error);
  // The script named by the setting "webview_script", or none (with a warning
  // when the file is missing or malformed).
  static std::vector<WebViewStep> FromSettings();

  void Init(bool transparent, const std::string& userAgent) override {}
  void Load(const std::string& url) override;
  void SetVisibility(bool visible) override {}
  void SetMargins(int left, int top, int right, int bottom) override;
  bool CanGoBack() const override { return history_.size() > 1; }
  void GoBack() override;
  void Pump(const WebViewCallbacks& sink) override;

  // An event the page reports at the next frame, as a script step would (tests).
  void Queue(WebViewStep step) { due_.push_back(std::move(step)); }
  const std::vector<std::string>& history() const { return history_; }

 private:
  void Navigate(const std::string& url);
  std::vector<WebViewStep> script_;
  size_t next_ = 0;              // next script step
  bool loading_ = false;         // a page is loading: the script waits
  std::vector<WebViewStep> due_;    // events for the next Pump
  std::vector<WebViewStep> batch_;  // the events being delivered
  unsigned generation_ = 0;         // bumped by going back
  std::vector<std::string> history_;
};

}  // namespace dl
