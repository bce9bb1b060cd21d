// The Offer ad network as the game reaches it: placements made by name whose
// content is requested and shown, process-wide placement events, and the
// network's purchase and reward requests, each marked completed by the game.
// The network connects by itself some time after start. The ad orchestrator
// (game/ads) is its only user.
//
// Threads: every event is raised on the frame loop (between frames, from the
// ads frame system), so handlers may start routines.
//
// Behind it today: the simulated network of AdSim (OfferSim.cpp).
#pragma once

#include <memory>
#include <string>

#include "engine/ads/AdEvent.h"

namespace dl::ads::offer {

class Placement {
 public:
  virtual ~Placement() = default;
  virtual const std::string& GetName() const = 0;
  virtual void RequestContent() = 0;
  virtual bool IsContentReady() const = 0;
  virtual void ShowContent() = 0;
};

// A purchase or reward the network asks the game to act on.
class ActionRequest {
 public:
  virtual ~ActionRequest() = default;
  virtual void Completed() = 0;
  virtual bool completed() const = 0;
};

struct Events {
  AdEvent<Placement&> RequestSuccess;
  AdEvent<Placement&, const std::string&> RequestFailure;  // the error text
  AdEvent<Placement&> ContentReady;
  AdEvent<Placement&> ContentShow;
  AdEvent<Placement&> ContentDismiss;
  AdEvent<Placement&, ActionRequest&, const std::string&> PurchaseRequest;   // product identifier
  AdEvent<Placement&, ActionRequest&, const std::string&, int> RewardRequest;  // item identifier, quantity
};

class OfferSdk {
 public:
  static bool IsConnected();
  static std::shared_ptr<Placement> CreatePlacement(const std::string& name);
  static Events& events();  // process-wide
};

}  // namespace dl::ads::offer
