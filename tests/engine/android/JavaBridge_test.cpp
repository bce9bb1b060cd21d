// The Java bridge on a real JVM with the desktop's stand-in house library:
// classes, static fields, calls by name, and a proxy called back from the
// library's own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/android/JavaBridge.h"

namespace dl::test {
namespace {

// Drives JavaBridge end to end inside a real JVM: look up a class, fetch its singleton, call
// methods by name, and hand the library a listener whose calls land in C++. Each test starts the
// VM through StartVm and gives up if that fails. Listener calls pass through Line, which flattens
// them to text, into Calls, where the test thread waits for them. The second test covers failed
// lookups and a proxy destroyed while Java can still call it.
constexpr const char* kLibrary = "com.driftline.house.HouseAds";
constexpr const char* kListener = "com.driftline.house.HouseAdsListener";

// JNI allows one VM per process, so when both tests share a process the second Start must report
// success as well.
bool StartVm() {
  JavaBridge::Options o;
  o.classPath = DL_JAVA_CLASSPATH;
  o.vmOptions = {"-Xmx48m", "-Xss512k", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Dhouse.latency_ms=0",
                 "-Dhouse.fill=1"};
  std::string error;
  const bool ok = JavaBridge::Start(o, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Calls of a proxy, in order, waited for with a generous bound.
struct Calls {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
  // Both vectors grow under one lock, so the same index in each describes the same call.
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(line);
    threads.push_back(std::this_thread::get_id());
    cv.notify_all();
  }
  // Returns false after 20 seconds without n calls. The predicate is tested before sleeping, so
  // calls that arrived earlier count too.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return lines.size() >= n; });
  }
};

// Joins the method name and its arguments with spaces: onReady with 2, true and "video-media"
// gives "onReady 2 true video-media".
std::string Line(const std::string& method, const std::vector<JavaValue>& args) {
  std::string s = method;
  for (const JavaValue& a : args) {
    s += " ";
    switch (a.kind()) {
      case JavaValue::Kind::Int: s += std::to_string(a.AsInt()); break;
      case JavaValue::Kind::Bool: s += a.AsBool() ? "true" : "false"; break;
      case JavaValue::Kind::String: s += a.AsString(); break;
      case JavaValue::Kind::Object: s += "<object>"; break;
      case JavaValue::Kind::Null: s += "null"; break;
    }
  }
  return s;
}

TEST(JavaBridgeOnJvm, CallsByNameReachTheLibraryAndItsListenerCallsBackOnItsOwnThread) {
  if (!StartVm()) return;
  JavaClass lib(kLibrary);
  ASSERT_TRUE(lib.valid());
  const JavaObject ads = lib.CallStatic("getInstance").AsObject();
  ASSERT_TRUE(ads.valid());
  EXPECT_TRUE(lib.CallStatic("getInstance").AsObject().Call("equals", {ads}).AsBool()) << "one singleton";
  const JavaObject activity = JavaClass("com.driftline.player.PlayerActivity").GetStaticObject("currentActivity");
  ASSERT_TRUE(activity.valid());
  EXPECT_EQ(activity.Call("toString").AsString(), "PlayerActivity(desktop)");

  // Results take the method's own type; arguments go by kind.
  ads.Call("setServer", {3});
  EXPECT_EQ(ads.Call("getServer").AsInt(), 3);
  EXPECT_FALSE(ads.Call("isReadyAd", {2}).AsBool());

  Calls calls;
  // Declared after calls, so it is destroyed first; the callback holds calls by reference.
  JavaProxy listener(kListener, [&](const std::string& m, const std::vector<JavaValue>& a) { calls.Add(Line(m, a)); });
  ASSERT_TRUE(listener.object().valid());
  // The counter is static and may already be above zero, so only its increase is checked.
  const int before = lib.GetStaticInt("initCalls");
  ads.Call("init", {activity, listener.object()});
  EXPECT_EQ(lib.GetStaticInt("initCalls"), before + 1);
  ads.Call("readyAd", {2, "video-media"});
  ASSERT_TRUE(calls.WaitFor(2));
  EXPECT_EQ(calls.lines[0], "onInit true ready");
  EXPECT_EQ(calls.lines[1], "onReady 2 true video-media");
  EXPECT_NE(calls.threads[0], std::this_thread::get_id()) << "the library calls back on a thread of its own";
  EXPECT_TRUE(ads.Call("isReadyAd", {2}).AsBool());
}

TEST(JavaBridgeOnJvm, WhatTheBridgeCannotDoIsAHarmlessDefault) {
  if (!StartVm()) return;
  EXPECT_FALSE(JavaClass("com.driftline.NoSuchClass").valid());
  const JavaObject ads = JavaClass(kLibrary).CallStatic("getInstance").AsObject();
  EXPECT_EQ(ads.Call("noSuchMethod").kind(), JavaValue::Kind::Null);
  EXPECT_EQ(ads.Call("getServer", {"not an int"}).kind(), JavaValue::Kind::Null) << "no such overload";
  EXPECT_EQ(JavaObject().Call("getServer").kind(), JavaValue::Kind::Null);
  // A proxy the game has let go answers nothing, and nothing breaks.
  Calls calls;
  auto proxy = std::make_unique<JavaProxy>(kListener, [&](const std::string& m, const std::vector<JavaValue>& a) {
    calls.Add(Line(m, a));
  });
  // This handle outlives the proxy, leaving the Java object callable after reset.
  const JavaObject orphan = proxy->object();
  proxy.reset();
  orphan.Call("onClose", {1, "x"});
  EXPECT_TRUE(calls.lines.empty());
  // rfind with position 0 is a prefix test, so whatever follows the prefix is ignored.
  EXPECT_EQ(orphan.Call("toString").AsString().rfind("NativeHandler proxy", 0), 0u);
}

// The library's thread may be inside a proxy's handler when the C++ side lets
// go of the proxy: the destructor waits for that call, so what the handler
// reaches (a client, a controller) may be freed right after.
TEST(JavaBridgeOnJvm, AProxyGoneWhileItsHandlerRunsWaitsForTheCallToEnd) {
  if (!StartVm()) return;
  const JavaObject ads = JavaClass(kLibrary).CallStatic("getInstance").AsObject();
  const JavaObject activity = JavaClass("com.driftline.player.PlayerActivity").GetStaticObject("currentActivity");
  std::atomic<bool> inside{false}, finished{false};
  auto listener = std::make_unique<JavaProxy>(kListener, [&](const std::string& m, const std::vector<JavaValue>&) {
    if (m != "onInit") return;
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    finished = true;
  });
  ads.Call("init", {activity, listener->object()});
  for (int i = 0; i < 2000 && !inside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(inside);
  listener.reset();
  EXPECT_TRUE(finished) << "the proxy went while its handler was still running";
}

}  // namespace
}  // namespace dl::test
