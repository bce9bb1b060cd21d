// The house ad library's place on this machine: whether it is on (the
// setting "house_library"; the shipped desktop setting leaves it off, so a
// player's game starts no Java VM), and the Java VM it runs in, started once
// on a thread of its own so no frame waits for it. Its class path is the
// setting "java_class_path" (default: the jar the build made), its fill and
// latency the settings "house_fill" (0..1) and "house_latency_ms"; the test
// library's misbehaviour (setting "house_hostile", with "house_library_class"
// "com.driftline.house.HostileHouseAds") goes to it as a system property.
#pragma once

#include <functional>
#include <string>

#include "engine/android/JavaBridge.h"

namespace dl {

class HouseLibrary {
 public:
  static bool enabled();
  // Starts the VM once (again: nothing); `then` runs with the outcome, on the
  // VM's starting thread, or at once when the outcome is known.
  static void Start(std::function<void(bool ok, const std::string& error)> then = nullptr);
  // Known to have failed (with the reason), or not (yet).
  static bool failed(std::string* why = nullptr);
  static JavaBridge::Options VmOptions();
};

}  // namespace dl
