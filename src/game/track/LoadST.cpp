/*
 * Passes moves and recycling on to a set's segments, finds a live one to lay against, and turns a
 * set's scene text into its settings. Parse fills only the template paths and the count; it leaves
 * the segment pointers null and their list empty. The other methods skip a null start or end, but
 * do not check the entries of loopingLoadControls, so those must be valid.
 */
#include "game/track/LoadST.h"

#include <charconv>
#include <string_view>

#include "game/track/LoadControl.h"

namespace dl {

void LoadST::UpdatePosition(const Vec3& newVel) {
  if (startLoadControl) startLoadControl->UpdatePosition(newVel);
  if (endLoadControl) endLoadControl->UpdatePosition(newVel);
  for (LoadControl* l : loopingLoadControls) l->UpdatePosition(newVel);
}

void LoadST::CheckDeadLoad() {
  if (startLoadControl) startLoadControl->CheckDeadLoad();
  if (endLoadControl) endLoadControl->CheckDeadLoad();
  // GroundManager::SetNewLoad can run inside this loop, so it must not add or remove entries of
  // this list.
  for (LoadControl* l : loopingLoadControls) l->CheckDeadLoad();
}

bool LoadST::GetBasePos(Vec3& basePos) const {
  const LoadControl* found = nullptr;
  if (startLoadControl && startLoadControl->live()) found = startLoadControl;
  else if (endLoadControl && endLoadControl->live()) found = endLoadControl;
  else
    for (const LoadControl* l : loopingLoadControls)
      if (l->live()) {
        found = l;
        break;
      }
  if (!found) return false;
  // A place below the car, the form LoadControl::SetBasePosition takes.
  basePos = found->position();
  return true;
}

namespace {

// Returns a view into the same text; input that is all blanks comes back empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool LoadST::Parse(const std::string& text, LoadST& out, std::string& error) {
  // Nothing survives from an earlier parse. After a failure, out holds the pairs read before the
  // bad one.
  out = LoadST{};
  bool haveCount = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string_view pair = Trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      error = "not a key=value pair: ";
      error.append(pair);
      return false;
    }
    const std::string_view key = Trim(pair.substr(0, eq));
    const std::string_view value = Trim(pair.substr(eq + 1));
    if (key == "startPrefab") {
      out.startPrefab = value;
    } else if (key == "endPrefab") {
      out.endPrefab = value;
    } else if (key == "loopingPrefabs") {
      std::string_view items = value;
      while (!items.empty()) {
        const size_t comma = items.find(',');
        const std::string_view item = Trim(items.substr(0, comma));
        items = comma == std::string_view::npos ? std::string_view{} : items.substr(comma + 1);
        // Blank items are dropped, so "A,,B" gives A and B. A repeated loopingPrefabs key adds to
        // the list, while repeating another key replaces its value.
        if (!item.empty()) out.loopingPrefabs.emplace_back(item);
      }
    } else if (key == "loopingCnt") {
      int n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The end check refuses trailing text: "3x" reads 3 but stops at the x. An empty or
      // overflowing value sets ec.
      if (ec != std::errc() || end != value.data() + value.size() || n < 0) {
        error = "loopingCnt is not a whole number of 0 or more: ";
        error.append(value);
        return false;
      }
      out.loopingCnt = n;
      haveCount = true;
    } else {
      error = "unknown key: ";
      error.append(key);
      return false;
    }
  }
  if (out.startPrefab.empty() || out.endPrefab.empty()) {
    error = "a set needs startPrefab and endPrefab";
    return false;
  }
  // Tracked apart from the number, since 0 is a valid count.
  if (!haveCount) {
    error = "a set needs loopingCnt";
    return false;
  }
  return true;
}

}  // namespace dl
