// What the house ad library reports, as the client's receiver sees it (the
// listener proxy forwards each call here, on the library's own thread).
#pragma once

#include <string>

namespace dl {

class IKovra {
 public:
  virtual ~IKovra() = default;
  virtual void OnInit(bool isInit, const std::string& message) = 0;
  virtual void OnSuccess(int product, const std::string& message, const std::string& detail) = 0;
  virtual void OnError(int product, const std::string& message, const std::string& detail) = 0;
  virtual void OnReady(int product, bool success, const std::string& message) = 0;
  virtual void OnCreate(int product, bool success, const std::string& message) = 0;
  virtual void OnReward(int product, const std::string& reward, int count) = 0;
  virtual void OnClose(int product, const std::string& medID) = 0;
};

}  // namespace dl
