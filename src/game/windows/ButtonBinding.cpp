/*
 * Looks up buttons by object name and attaches click handlers, and shows, queries and writes parts
 * that may be null. BindButton relies on FindButton, so a missing object and an object without a
 * Button end in the same warning and a false result.
 */
#include "game/windows/ButtonBinding.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace dl {

Button* FindButton(const GameObject& root, std::string_view name) {
  // The deep search runs only when the root's own name does not match.
  const GameObject* g = root.name() == name ? &root : root.FindDeep(name);
  return g ? g->GetComponent<Button>() : nullptr;
}

bool BindButton(const GameObject& root, std::string_view name, UiEvent<>::Listener handler) {
  Button* b = FindButton(root, name);
  if (!b) {
    Log::Warn("ui: \"%s\" has no button \"%s\"; its handler is not reachable", root.name().c_str(),
              std::string(name).c_str());
    return false;
  }
  b->onClick.AddListener(std::move(handler));
  return true;
}

void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}

bool Shown(const GameObject* g) { return g && g->activeInHierarchy(); }

void Write(Text* t, std::string s) {
  if (t) t->text = std::move(s);
}

}  // namespace dl
