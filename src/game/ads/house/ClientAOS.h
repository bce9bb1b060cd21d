// The house ad client over the Android bridge: the library's singleton and
// the engine's current activity, reached by name, each operation one call of
// the library method of the same meaning, and a listener proxy whose calls
// come back here as IKovra and go on to the callback slots. Built by
// KovraClient when the house library is on. On the desktop the Java VM may
// still be starting when the client is built: until it is up, the client is
// not ready for anything, an Init waits for it, and the load requests and the
// server choice made meanwhile are kept (in order) and sent once it is.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/android/JavaBridge.h"
#include "game/ads/house/Client.h"
#include "game/ads/house/IKovra.h"
#include "game/ads/house/KovraListener.h"

namespace dl {

struct HouseLibraryNames {
  std::string playerClass;      // the engine's player class (static current activity)
  std::string activityField;    // its static field
  std::string libraryClass;     // the house library's singleton class
  std::string listenerClass;    // the library's listener interface
  static HouseLibraryNames FromSettings();
};

class ClientAOS final : public Client, public IKovra {
 public:
  // `attachNow` false: wait for an Attach even when the VM runs (as a client
  // built while it starts does; tests).
  explicit ClientAOS(HouseLibraryNames names = HouseLibraryNames::FromSettings(), bool attachNow = true);
  static constexpr size_t kMaxWaitingCalls = 32;  // calls kept for the VM; older ones go first
  ~ClientAOS() override;

  // Takes the bridge's handles (the constructor does when the VM runs; the
  // VM's start calls it otherwise). False when the library cannot be reached.
  bool Attach();

  void Init() override;
  void ReadyAd(Product type, const std::string& medID) override;
  bool IsReadyAd(Product type) override;
  void CreateAd(Product type) override;
  void RemoveBanner() override;
  void CreatePointWindow() override;
  void SetServer(Server server, const std::vector<std::string>& args) override;
  int GetServer() override;

  void OnInit(bool isInit, const std::string& message) override;
  void OnSuccess(int product, const std::string& message, const std::string& detail) override;
  void OnError(int product, const std::string& message, const std::string& detail) override;
  void OnReady(int product, bool success, const std::string& message) override;
  void OnCreate(int product, bool success, const std::string& message) override;
  void OnReward(int product, const std::string& reward, int count) override;
  void OnClose(int product, const std::string& medID) override;

  JavaClass* playerClass() { return playerClass_.get(); }
  const JavaObject& activity() const { return activity_; }
  const JavaObject& kovra() const { return kovra_; }
  bool isInit() const { return isInit_; }

 private:
  JavaValue CallLibrary(const std::string& method, const std::vector<JavaValue>& args = {});
  // As CallLibrary, but kept for the VM when it is not attached yet.
  void CallOrKeep(const std::string& method, std::vector<JavaValue> args);
  void InitNow();
  HouseLibraryNames names_;
  std::mutex mutex_;  // the handles, which the VM's start may set from its thread
  std::unique_ptr<JavaClass> playerClass_;
  JavaObject activity_;
  JavaObject kovra_;
  std::unique_ptr<KovraListener> listener_;
  bool attached_ = false;
  bool isInit_ = false;
  bool initWaiting_ = false;  // Init came before the VM
  std::vector<std::pair<std::string, std::vector<JavaValue>>> waitingCalls_;  // before the VM, in order
};

}  // namespace dl
