/*
 * Makes the web view component known to the registry in one call.
 */
#include "engine/webview/WebViewComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/webview/WebView.h"

namespace dl {

void RegisterWebViewComponents() { ComponentRegistry::RegisterTypes<WebView>(); }

}  // namespace dl
