#include "engine/os/Input.h"


namespace dl {
namespace {

std::vector<InputEvent>& Queue() {
  static std::vector<InputEvent> q = [] {
    std::vector<InputEvent> v;
    v.reserve(256);
    return v;
  }();
  return q;
}
std::vector<InputEvent>& Batch() {
  static std::vector<InputEvent> b = [] {
    std::vector<InputEvent> v;
    v.reserve(256);
    return v;
  }();
  return b;
}
Input::Dispatcher gDispatcher;

}  // namespace

Vec2 Screen::FromReference(Vec2 ref) {
  return {ref.x * static_cast<float>(width_) / kReferenceWidth,
          ref.y * static_cast<float>(height_) / kReferenceHeight};
}

void Input::Enqueue(const InputEvent& e) {
  Queue().push_back(e);
}

void Input::SetPointerDispatcher(Dispatcher d) {
  gDispatcher = std::move(d);
}

void Input::BeginFrame(const PauseSink& onPause) {
  for (bool& k : keys_) k = false;
  primaryDown_ = false;
  // Handlers may enqueue more events; those wait for the next frame.
  auto& batch = Batch();
  batch.clear();
  batch.swap(Queue());
  for (const InputEvent& e : batch) {
    switch (e.type) {
      case InputEventType::KeyDown:
        keys_[static_cast<int>(e.key)] = true;
        break;
      case InputEventType::Pause:
        if (onPause) onPause(e.flag);
        break;
      case InputEventType::Quit:
        quit_ = true;
        break;
      case InputEventType::PointerDown:
      case InputEventType::PointerMove:
      case InputEventType::PointerUp: {
        {
          const uint32_t bit = e.pointerId >= 0 && e.pointerId < 32 ? 1u << e.pointerId : 0u;
          if (e.type == InputEventType::PointerDown) {
            if (primaryId_ < 0 && (held_ & ~bit) == 0) {
              primaryId_ = e.pointerId;
              primaryDown_ = primaryHeld_ = true;
            }
            held_ |= bit;
          } else if (e.type == InputEventType::PointerUp) {
            held_ &= ~bit;
          }
        }
        if (e.pointerId == primaryId_) {
          pointer_ = e.position;
          if (e.type == InputEventType::PointerUp) {
            primaryHeld_ = false;
            primaryId_ = -1;
          }
        }
        if (gDispatcher) gDispatcher(e);
        break;
      }
    }
  }
}

bool Input::GetKeyDown(Key k) {
  return keys_[static_cast<int>(k)];
}

void Input::Reset() {
  Queue().clear();
  for (bool& k : keys_) k = false;
  primaryDown_ = primaryHeld_ = quit_ = false;
  primaryId_ = -1;
  held_ = 0;
  gDispatcher.Reset();
}

}  // namespace dl
