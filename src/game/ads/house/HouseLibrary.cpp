/*
 * Starts the Java VM at most once and tells each caller that passed a callback how it went. Start
 * moves gState from NotStarted through Starting to Running or Failed; callbacks that arrive before
 * the outcome wait in gWaiting. gMutex guards the state, the error text and that list.
 */
#include "game/ads/house/HouseLibrary.h"

#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "game/ads/house/HouseCreatives.h"

namespace dl {

namespace {
std::mutex gMutex;
enum class VmState { NotStarted, Starting, Running, Failed };
VmState gState = VmState::NotStarted;
std::string gError;
std::vector<std::function<void(bool, const std::string&)>> gWaiting;
}  // namespace

bool HouseLibrary::enabled() { return Settings::GetBool("house_library", false); }

JavaBridge::Options HouseLibrary::VmOptions() {
  JavaBridge::Options o;
  o.library = Settings::GetString("java_vm_library");
  o.classPath = Settings::GetString("java_class_path", DL_JAVA_CLASSPATH);
  double fill = Settings::GetDouble("house_fill", 0.9);
  // Written as a negated range test so that NaN also falls back to 0.9, as 1.5 does.
  if (!(fill >= 0 && fill <= 1)) fill = 0.9;
  int latency = Settings::GetInt("house_latency_ms", 300);
  if (latency < 0 || latency > 60000) latency = 300;
  // A small VM: the library is a few classes and a thread.
  o.vmOptions = {"-Xms8m", "-Xmx48m", "-Xss512k", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1",
                 "-XX:ReservedCodeCacheSize=16m", "-XX:MaxMetaspaceSize=32m", "-Xshare:auto",
                 "-Dhouse.fill=" + std::to_string(fill), "-Dhouse.latency_ms=" + std::to_string(latency),
                 "-Dhouse.seed=" + std::to_string(Settings::GetInt("house_seed", 1))};
  // The test library's misbehaviour (HostileHouseAds), a list of words.
  std::string hostile;
  // For example, "slow, X9" becomes "slow,".
  for (char ch : Settings::GetString("house_hostile", ""))
    if ((ch >= 'a' && ch <= 'z') || ch == ',') hostile += ch;  // words and commas, nothing else reaches the VM
  if (!hostile.empty()) o.vmOptions.push_back("-Dhouse.hostile=" + hostile);
  return o;
}

bool HouseLibrary::failed(std::string* why) {
  std::lock_guard<std::mutex> lock(gMutex);
  // The text is copied whatever the state, so the return value decides whether it is a failure
  // reason.
  if (why) *why = gError;
  return gState == VmState::Failed;
}

void HouseLibrary::Start(std::function<void(bool, const std::string&)> then) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    switch (gState) {
      case VmState::Running:
      case VmState::Failed: {
        const bool ok = gState == VmState::Running;
        const std::string error = gError;
        if (then) then(ok, error);
        return;
      }
      case VmState::Starting:
        if (then) gWaiting.push_back(std::move(then));
        return;
      case VmState::NotStarted:
        gState = VmState::Starting;
        if (then) gWaiting.push_back(std::move(then));
        break;
    }
  }
  // Only the call that found NotStarted gets this far. The hook is set before the VM starts, so
  // the first creative already has somewhere to go.
  HouseCreatives::Install();
  JavaBridge::StartAsync(VmOptions(), [](bool ok, const std::string& error) {
    std::vector<std::function<void(bool, const std::string&)>> waiting;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gState = ok ? VmState::Running : VmState::Failed;
      gError = error;
      // The list is taken under the same lock that sets the outcome, so no callback can join it
      // too late to be run. The callbacks then run without the lock and may call back into this
      // class.
      waiting.swap(gWaiting);
    }
    for (auto& w : waiting) w(ok, error);
  });
}

}  // namespace dl
