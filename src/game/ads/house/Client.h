// The client of the house ad network: the operations the ad orchestrator
// calls and the callback slots through which the network answers (possibly
// on a thread of its own). KovraClient builds the process-wide client; on
// this platform that is the do-nothing ClientDummy, which is never ready and
// never calls back, so the house network keeps its place in the rotation and
// each attempt on it returns false. Users: AdControll.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dl {

enum class Server : int { CHANGE = -1, STAGE = 1, PRODUCT = 2, TEST = 3 };
enum class Product : int { BANNER = 0, INTERSTITIAL = 1, VIDEO = 2, POINT = 3 };

class Client {
 public:
  virtual ~Client() = default;

  // Slots the client's user assigns; an unassigned one is skipped.
  std::function<void(bool isInit, const std::string& message)> callbackInit;
  std::function<void(int product, const std::string& message, const std::string& detail)> callbackSuccess;
  std::function<void(int product, const std::string& message, const std::string& detail)> callbackError;
  std::function<void(int product, bool success, const std::string& message)> callbackReady;
  std::function<void(int product, bool success, const std::string& message)> callbackCreate;
  std::function<void(int product, const std::string& reward, int count)> callbackReward;
  std::function<void(int product, const std::string& medID)> callbackClose;

  virtual void Init() = 0;
  virtual void ReadyAd(Product type, const std::string& medID) = 0;
  virtual bool IsReadyAd(Product type) = 0;
  virtual void CreateAd(Product type) = 0;
  virtual void RemoveBanner() = 0;
  virtual void CreatePointWindow() = 0;
  virtual void SetServer(Server server, const std::vector<std::string>& args) = 0;
  virtual int GetServer() = 0;

 protected:
  Client() = default;
};

class ClientDummy : public Client {
 public:
  void Init() override {}
  void ReadyAd(Product, const std::string&) override {}
  bool IsReadyAd(Product) override { return false; }
  void CreateAd(Product) override {}
  void RemoveBanner() override {}
  void CreatePointWindow() override {}
  void SetServer(Server, const std::vector<std::string>&) override {}
  int GetServer() override { return static_cast<int>(Server::CHANGE); }
};

class KovraClient {
 public:
  // A new client, kept as the process-wide one.
  static std::shared_ptr<Client> BuildClient();
  static std::shared_ptr<Client> getClient() { return client; }

 private:
  static inline std::shared_ptr<Client> client;
};

}  // namespace dl
