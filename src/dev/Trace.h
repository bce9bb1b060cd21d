// The trace: one JSON object per traced frame, holding "frame", "t"
// (unscaled seconds), "time.scale" and every registered read-out, among
// them "frame.ms": the wall milliseconds the frame took to make and show
// (events, updates, drawing and the swap; the frame limiter's wait apart),
// which the runner marks with BeginFrame and EndFrame.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace dl {

class Trace {
 public:
  ~Trace();
  bool Open(const std::string& path, int every, std::string& error);
  // Around one frame's work: from its start to the end of its swap.
  void BeginFrame() { frameStart_ = std::chrono::steady_clock::now(); }
  void EndFrame() {
    frameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count();
  }
  double frameMs() const { return frameMs_; }
  // Writes a line when the frame number is a multiple of `every`.
  void Frame(unsigned long long frame, double unscaledTime, float timeScale);
  void Close();
  int linesWritten() const { return lines_; }

 private:
  FILE* file_ = nullptr;
  int every_ = 1;
  int lines_ = 0;
  std::string buffer_;
  std::chrono::steady_clock::time_point frameStart_ = std::chrono::steady_clock::now();
  double frameMs_ = 0;
};

}  // namespace dl
