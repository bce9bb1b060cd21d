/*
 * Plays a list of navigation steps in place of a browser. Parse turns JSON text into steps, and
 * FromSettings gives it the configured file. Navigate, Queue and the script all append to due_,
 * which Pump hands to the callbacks as one batch. Navigate raises loading_, and only delivering a
 * Loaded, Error or HttpError step lowers it; until then the script does not advance. GoBack bumps
 * generation_, so a callback that goes back cuts off the batch being delivered.
 */
#include "engine/webview/ScriptedWebView.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace dl {

bool ScriptedWebView::Parse(const std::string& text, std::vector<WebViewStep>& out, std::string& error) {
  out.clear();
  // With exceptions turned off, malformed text comes back as a discarded value and shares the
  // error path of a document that is no array.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    error = "a web view script is a JSON array of steps";
    return false;
  }
  static constexpr std::pair<const char*, WebViewStep::Kind> kKinds[] = {
      {"started", WebViewStep::Kind::Started}, {"loaded", WebViewStep::Kind::Loaded},
      {"message", WebViewStep::Kind::Message}, {"error", WebViewStep::Kind::Error},
      {"httpError", WebViewStep::Kind::HttpError}};
  for (size_t i = 0; i < doc.size(); ++i) {
    const nlohmann::json& step = doc[i];
    bool found = false;
    // Exactly one key per step: {"loaded": "a", "error": "b"} is refused, since its order would be
    // unclear.
    if (step.is_object() && step.size() == 1) {
      for (const auto& [key, kind] : kKinds) {
        auto it = step.find(key);
        if (it == step.end()) continue;
        if (!it->is_string()) break;
        out.push_back({kind, it->get<std::string>()});
        found = true;
      }
    }
    if (!found) {
      error = "step " + std::to_string(i) +
              " must be one of {\"started\"|\"loaded\"|\"message\"|\"error\"|\"httpError\": \"text\"}";
      // A fault in step 2 also drops steps 0 and 1, so no half script is played.
      out.clear();
      return false;
    }
  }
  return true;
}

std::vector<WebViewStep> ScriptedWebView::FromSettings() {
  std::vector<WebViewStep> steps;
  const std::string path = Settings::GetString("webview_script");
  if (path.empty()) return steps;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Warn("web view script \"%s\" cannot be read; the page plays no steps", path.c_str());
    return steps;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (!Parse(text.str(), steps, error)) Log::Warn("web view script \"%s\": %s", path.c_str(), error.c_str());
  return steps;
}

void ScriptedWebView::SetMargins(int left, int top, int right, int bottom) {}

void ScriptedWebView::Navigate(const std::string& url) {
  history_.push_back(url);
  loading_ = true;
  due_.push_back({WebViewStep::Kind::Started, url});
  due_.push_back({WebViewStep::Kind::Loaded, url});
}

void ScriptedWebView::Load(const std::string& url) { Navigate(url); }

void ScriptedWebView::GoBack() {
  if (history_.size() < 2) return;
  due_.clear();  // the current page's load is abandoned
  ++generation_;
  // Two pops, because Navigate pushes the address again: [a, b, c] becomes [a, b], then [a], then
  // [a, b].
  history_.pop_back();
  const std::string url = history_.back();
  history_.pop_back();
  Navigate(url);
}

void ScriptedWebView::Pump(const WebViewCallbacks& sink) {
  // A page that has finished loading lets the script go on, one step a frame.
  if (!loading_ && next_ < script_.size()) {
    const WebViewStep& step = script_[next_++];
    if (step.kind == WebViewStep::Kind::Started) Navigate(step.text);
    else due_.push_back(step);
  }
  // Everything that happened since the last frame, in order; a navigation
  // from a callback (going back) abandons the rest of the old page's events.
  batch_.clear();
  // Events queued by a callback land in the emptied due_ and wait for the next Pump, leaving the
  // iterated vector alone.
  batch_.swap(due_);
  const unsigned generation = generation_;
  for (const WebViewStep& step : batch_) {
    if (generation != generation_) break;
    auto call = [&](const std::function<void(const std::string&)>& f) {
      if (f) f(step.text);
    };
    switch (step.kind) {
      case WebViewStep::Kind::Started: call(sink.started); break;
      case WebViewStep::Kind::Loaded:
        // Lowered before the callback, so a Load made inside it can raise the flag again.
        loading_ = false;
        call(sink.loaded);
        break;
      case WebViewStep::Kind::Message: call(sink.message); break;
      case WebViewStep::Kind::Error:
        loading_ = false;
        call(sink.error);
        break;
      case WebViewStep::Kind::HttpError:
        loading_ = false;
        call(sink.httpError);
        break;
    }
  }
}

}  // namespace dl
