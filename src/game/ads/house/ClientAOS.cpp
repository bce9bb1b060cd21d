/*
 * Forwards the house ad operations to a Java object reached through JavaBridge and passes that
 * object's answers on to the slots of Client. Until Attach has obtained the object, Init is
 * remembered and readyAd and setServer calls are queued, while the other operations do not reach
 * the library at all. A successful Attach runs the remembered init and then replays the queue.
 * mutex_ guards this state and is released before any method is called on the library object.
 */
#include "game/ads/house/ClientAOS.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace dl {

HouseLibraryNames HouseLibraryNames::FromSettings() {
  return {Settings::GetString("house_player_class", "com.driftline.player.PlayerActivity"),
          Settings::GetString("house_activity_field", "currentActivity"),
          Settings::GetString("house_library_class", "com.driftline.house.HouseAds"),
          Settings::GetString("house_listener_class", "com.driftline.house.HouseAdsListener")};
}

ClientAOS::ClientAOS(HouseLibraryNames names, bool attachNow) : names_(std::move(names)) {
  if (attachNow && JavaBridge::running()) Attach();
}

ClientAOS::~ClientAOS() = default;

// Once it has succeeded, a further call returns true and changes nothing. After a failure
// attached_ is still false, so the remembered init and the kept calls wait for another attempt.
bool ClientAOS::Attach() {
  bool initNow = false;
  std::vector<std::pair<std::string, std::vector<JavaValue>>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attached_) return true;
    playerClass_ = std::make_unique<JavaClass>(names_.playerClass);
    activity_ = playerClass_->GetStaticObject(names_.activityField);
    JavaClass library(names_.libraryClass);
    kovra_ = library.CallStatic("getInstance").AsObject();
    if (!kovra_.valid()) {
      Log::Warn("house ads: the library %s cannot be reached; the house network shows nothing",
                names_.libraryClass.c_str());
      return false;
    }
    // Setting the flag and taking the queue under one lock leaves no call stranded: a concurrent
    // CallOrKeep either got into the swapped list or sees attached_ and calls directly.
    attached_ = true;
    initNow = initWaiting_;
    waiting.swap(waitingCalls_);
  }
  Log::Info("Client AOS");
  // Init goes out ahead of the kept calls, even if SetServer was called before Init; the kept
  // calls follow in the order they were made.
  if (initNow) InitNow();
  for (const auto& [method, args] : waiting) CallLibrary(method, args);
  return true;
}

void ClientAOS::CallOrKeep(const std::string& method, std::vector<JavaValue> args) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!attached_) {
      // A full queue loses its oldest call, so the latest requests survive a long wait.
      if (waitingCalls_.size() >= kMaxWaitingCalls) waitingCalls_.erase(waitingCalls_.begin());
      waitingCalls_.emplace_back(method, std::move(args));
      return;
    }
  }
  CallLibrary(method, args);
}

JavaValue ClientAOS::CallLibrary(const std::string& method, const std::vector<JavaValue>& args) {
  JavaObject lib;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!attached_) return {};
    // The handle is copied so the call can run unlocked; mutex_ is not recursive, and a callback
    // that re-entered the client on the same thread would otherwise deadlock.
    lib = kovra_;
  }
  return lib.Call(method, args);
}

void ClientAOS::Init() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isInit_ || initWaiting_) return;
    if (!attached_) {  // the VM is starting: init as soon as it is up
      initWaiting_ = true;
      return;
    }
  }
  InitNow();
}

void ClientAOS::InitNow() {
  JavaObject lib, activity;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested again because the lock was released since the caller's check: whichever of Init and
    // Attach comes first creates the one listener.
    if (isInit_) return;
    isInit_ = true;
    listener_ = std::make_unique<KovraListener>(names_.listenerClass, *this);
    lib = kovra_;
    activity = activity_;
  }
  lib.Call("init", {activity, listener_->object()});
}

void ClientAOS::ReadyAd(Product type, const std::string& medID) { CallOrKeep("readyAd", {static_cast<int>(type), medID}); }

bool ClientAOS::IsReadyAd(Product type) { return CallLibrary("isReadyAd", {static_cast<int>(type)}).AsBool(); }

// Not kept before attachment, unlike ReadyAd, so an early request does not bring up an advert
// later.
void ClientAOS::CreateAd(Product type) { CallLibrary("createAd", {static_cast<int>(type)}); }

void ClientAOS::RemoveBanner() { CallLibrary("removeBanner"); }

void ClientAOS::CreatePointWindow() { CallLibrary("createPointWindow"); }

void ClientAOS::SetServer(Server server, const std::vector<std::string>&) {
  CallOrKeep("setServer", {static_cast<int>(server)});  // the arguments go nowhere
}

int ClientAOS::GetServer() {
  const JavaValue v = CallLibrary("getServer");
  // Without an integer answer, as before attachment, the result is CHANGE, -1.
  return v.kind() == JavaValue::Kind::Int ? v.AsInt() : static_cast<int>(Server::CHANGE);
}

// The slots are read without mutex_, on whichever thread the listener calls, so assign them before
// Init.
void ClientAOS::OnInit(bool isInit, const std::string& message) {
  if (callbackInit) callbackInit(isInit, message);
}
void ClientAOS::OnSuccess(int product, const std::string& message, const std::string& detail) {
  if (callbackSuccess) callbackSuccess(product, message, detail);
}
void ClientAOS::OnError(int product, const std::string& message, const std::string& detail) {
  if (callbackError) callbackError(product, message, detail);
}
void ClientAOS::OnReady(int product, bool success, const std::string& message) {
  if (callbackReady) callbackReady(product, success, message);
}
void ClientAOS::OnCreate(int product, bool success, const std::string& message) {
  if (callbackCreate) callbackCreate(product, success, message);
}
void ClientAOS::OnReward(int product, const std::string& reward, int count) {
  if (callbackReward) callbackReward(product, reward, count);
}
void ClientAOS::OnClose(int product, const std::string& medID) {
  if (callbackClose) callbackClose(product, medID);
}

}  // namespace dl
