// The in-app web view: a full-screen page over the game, added to a scene
// object at run time. It loads an address, reports what the page does through
// five callbacks (a message posted by the page, an error, an HTTP error, page
// loaded, page load started with its address) and can go back a page. The
// page itself comes from a platform backend behind WebViewBackend; on the
// desktop that is the scripted one (ScriptedWebView.h), which plays a
// navigation script. Callbacks run
// on the frame loop, in the component's Update.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

struct WebViewCallbacks {
  std::function<void(const std::string&)> message;    // posted by the page
  std::function<void(const std::string&)> error;      // the page could not load
  std::function<void(const std::string&)> httpError;  // the server answered with an error status
  std::function<void(const std::string&)> loaded;     // a page finished loading (its address)
  std::function<void(const std::string&)> started;    // a page load started (its address)
};

// What a web view platform provides. Events are queued by the backend and
// delivered to `sink` only from Pump, which the component calls each frame.
class WebViewBackend {
 public:
  virtual ~WebViewBackend() = default;
  virtual void Init(bool transparent, const std::string& userAgent) = 0;
  virtual void Load(const std::string& url) = 0;
  virtual void SetVisibility(bool visible) = 0;
  virtual void SetMargins(int left, int top, int right, int bottom) = 0;  // screen pixels
  virtual bool CanGoBack() const = 0;
  virtual void GoBack() = 0;
  virtual void Pump(const WebViewCallbacks& sink) = 0;
};

class WebView : public Behaviour {
  DL_COMPONENT(WebView)

 public:
  WebView();
  ~WebView() override;

  void Init(bool transparent, const std::string& userAgent, WebViewCallbacks callbacks);
  void Load(const std::string& url);
  void SetVisibility(bool visible);
  void SetMargins(int left, int top, int right, int bottom);
  bool CanGoBack() const;
  void GoBack();

  bool visible() const { return visible_; }
  bool initialised() const { return initialised_; }
  const WebViewCallbacks& callbacks() const { return callbacks_; }
  WebViewBackend& backend() { return *backend_; }

  void Update() override;

 private:
  std::unique_ptr<WebViewBackend> backend_;
  WebViewCallbacks callbacks_;
  bool visible_ = false;
  bool initialised_ = false;
};

}  // namespace dl
