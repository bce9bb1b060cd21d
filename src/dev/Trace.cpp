/*
 * Writes traced frames as JSON lines, building each in a reused buffer. Open must succeed before
 * Frame writes anything, and Close ends the trace.
 */
#include "dev/Trace.h"

#include "engine/core/Readouts.h"

namespace dl {

Trace::~Trace() { Close(); }

namespace {
constexpr const char* kFrameMsReadout = "frame.ms";
}

bool Trace::Open(const std::string& path, int every, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write trace file " + path;
    return false;
  }
  // Frame takes a modulo by this, so it must not be 0.
  every_ = every < 1 ? 1 : every;
  buffer_.reserve(1 << 16);
  // The callback captures this, so the object must stay in place until Close.
  Readouts::Add(nullptr, kFrameMsReadout, [this](TraceWriter& w) { w.Number(frameMs_); });
  return true;
}

void Trace::Frame(unsigned long long frame, double t, float scale) {
  if (!file_ || frame % static_cast<unsigned long long>(every_) != 0) return;
  buffer_.clear();
  char head[96];
  std::snprintf(head, sizeof head, "{\"frame\":%llu,\"t\":%.6f,\"time.scale\":%.6g", frame, t, static_cast<double>(scale));
  buffer_ += head;
  const size_t mark = buffer_.size();
  buffer_.push_back(',');
  Readouts::WriteAll(buffer_);
  if (buffer_.size() == mark + 1) buffer_.pop_back();  // no read-outs
  buffer_ += "}\n";
  std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  ++lines_;
}

void Trace::Close() {
  if (!file_) return;
  // Removed because the callback points at this object, which may be about to go.
  Readouts::Remove(kFrameMsReadout);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace dl
