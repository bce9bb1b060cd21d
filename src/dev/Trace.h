// The trace: one JSON object per traced frame, holding "frame", "t"
// (unscaled seconds), "time.scale" and every registered read-out.
#pragma once

#include <cstdio>
#include <string>

namespace dl {

class Trace {
 public:
  ~Trace();
  bool Open(const std::string& path, int every, std::string& error);
  // Writes a line when the frame number is a multiple of `every`.
  void Frame(unsigned long long frame, double unscaledTime, float timeScale);
  void Close();
  int linesWritten() const { return lines_; }

 private:
  FILE* file_ = nullptr;
  int every_ = 1;
  int lines_ = 0;
  std::string buffer_;
};

}  // namespace dl
