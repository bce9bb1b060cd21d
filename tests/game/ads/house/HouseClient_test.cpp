// The house ad client across the real Java bridge, against the desktop's
// stand-in library: the factory, Init once, the server value, unassigned
// slots, and the do-nothing client.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <nlohmann/json.hpp>

#include "engine/core/Settings.h"
#include "game/ads/house/ClientAOS.h"
#include "game/ads/house/HouseLibrary.h"

namespace dl::test {
namespace {

// Blocks until the library's start callback reports, for at most 30 seconds. The wait is tested
// before get(), so a timeout returns false instead of hanging; a reported failure also returns
// false, with its error text added to the test output.
bool HouseVm() {
  Settings::SetJson({{"house_library", true}, {"house_latency_ms", 0}, {"house_fill", 1.0}});
  std::promise<bool> up;
  auto result = up.get_future();
  HouseLibrary::Start([&up](bool ok, const std::string& error) {
    if (!ok) ADD_FAILURE() << error;
    up.set_value(ok);
  });
  return result.wait_for(std::chrono::seconds(30)) == std::future_status::ready && result.get();
}

// Read from a static on the Java class, so the count carries over between clients and tests;
// compare differences, not absolute values.
int InitCalls() { return JavaClass("com.driftline.house.HouseAds").GetStaticInt("initCalls"); }

TEST(HouseClientOnJvm, EachBuildIsANewClientThatRegistersOnceAndTheLastIsTheProcesssOne) {
  ASSERT_TRUE(HouseVm());
  auto first = KovraClient::BuildClient();
  auto second = KovraClient::BuildClient();
  ASSERT_NE(first, second);
  EXPECT_EQ(KovraClient::getClient(), second);
  ASSERT_NE(dynamic_cast<ClientAOS*>(first.get()), nullptr);

  std::promise<std::string> inited;
  // A promise takes one value only: a second init answer to this client would throw here. The
  // second client has no callback assigned, so its answer cannot reach this promise.
  first->callbackInit = [&inited](bool ok, const std::string& msg) { inited.set_value((ok ? "ok " : "no ") + msg); };
  const int before = InitCalls();
  first->Init();
  first->Init();  // no second "init"
  EXPECT_EQ(InitCalls(), before + 1);
  second->Init();  // its own listener, once
  EXPECT_EQ(InitCalls(), before + 2);
  auto f = inited.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(f.get(), "ok ready");
}

TEST(HouseClientOnJvm, TheServerGoesAsItsIntAloneAndAnUnassignedSlotIsSkipped) {
  ASSERT_TRUE(HouseVm());
  auto c = KovraClient::BuildClient();
  c->SetServer(Server::TEST, {"ignored", "too"});
  // The server is read back on the Java side too, so the check does not rest on the client's own
  // getter alone.
  const JavaObject lib = JavaClass("com.driftline.house.HouseAds").CallStatic("getInstance").AsObject();
  EXPECT_EQ(lib.Call("getServer").AsInt(), 3);
  EXPECT_EQ(c->GetServer(), 3);
  c->SetServer(Server::PRODUCT, {});

  // Only callbackClose is assigned: a ready answer arrives at no slot, the close at its own.
  std::promise<std::string> closed;
  c->callbackClose = [&closed](int product, const std::string& med) {
    closed.set_value(std::to_string(product) + " " + med);
  };
  c->Init();
  c->ReadyAd(Product::INTERSTITIAL, "inter-1");
  // With no ready callback assigned there is nothing to wait on, so readiness is polled, for up to
  // 200 x 10 ms = 2 seconds.
  for (int i = 0; i < 200 && !c->IsReadyAd(Product::INTERSTITIAL); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(c->IsReadyAd(Product::INTERSTITIAL));
  lib.Call("creativeClosed", {1, false});  // as the overlay reports a shown creative gone
  auto f = closed.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The leading 1 is the product passed to creativeClosed, joined by the lambda to the second
  // argument. Only the prefix is compared; the rest of the text is left open.
  EXPECT_EQ(f.get().rfind("1 med-1-", 0), 0u);
}

// A client built while the VM starts: its Init, server choice and load
// request wait for the VM and go, in order, once the client attaches.
TEST(HouseClientOnJvm, RequestsMadeBeforeTheVmAttachesAreSentOnceItDoes) {
  ASSERT_TRUE(HouseVm());
  // Kept for the process, as every client is: the library's thread may still call its listener.
  ClientAOS& c = *new ClientAOS(HouseLibraryNames::FromSettings(), false);
  const int before = InitCalls();
  c.Init();
  c.SetServer(Server::TEST, {});
  c.ReadyAd(Product::INTERSTITIAL, "early");
  EXPECT_FALSE(c.IsReadyAd(Product::INTERSTITIAL)) << "nothing answers before the VM";
  EXPECT_EQ(InitCalls(), before);
  ASSERT_TRUE(c.Attach());
  EXPECT_EQ(InitCalls(), before + 1);
  EXPECT_EQ(c.GetServer(), 3);
  for (int i = 0; i < 200 && !c.IsReadyAd(Product::INTERSTITIAL); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(c.IsReadyAd(Product::INTERSTITIAL)) << "the early load request was sent";
  c.SetServer(Server::PRODUCT, {});
}

TEST(HouseClientOnJvm, TheDummyIsNeverReadyAndAnswersServerChange) {
  Settings::SetJson({{"house_library", false}});
  auto c = KovraClient::BuildClient();
  ASSERT_NE(dynamic_cast<ClientDummy*>(c.get()), nullptr);
  for (Product p : {Product::BANNER, Product::INTERSTITIAL, Product::VIDEO, Product::POINT}) EXPECT_FALSE(c->IsReadyAd(p));
  EXPECT_EQ(c->GetServer(), -1);
  EXPECT_EQ(c->GetServer(), static_cast<int>(Server::CHANGE));
  // Settings outlive the test, so the switched-off library is cleared for whatever runs next in
  // this process.
  Settings::SetJson(nlohmann::json::object());
}

}  // namespace
}  // namespace dl::test
