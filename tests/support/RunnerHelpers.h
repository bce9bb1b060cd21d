// Runs the real driftline executable (in a TempDir as its data dir).
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace dl::test {

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr
  double wallSeconds = 0;  // from start to exit
};

inline RunResult RunDriftline(const std::string& args) {
  const std::string cmd = std::string(DL_DRIFTLINE_EXE) + " " + args + " 2>&1";
  RunResult r;
  const auto start = std::chrono::steady_clock::now();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = ::pclose(p);
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

// A copy of the shipped assets under `dir` (without the sounds) in which
// every level of car 1 runs `runSeconds`: races short enough for a test.
inline std::filesystem::path ShortRunAssets(const std::filesystem::path& dir, int runSeconds) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(DL_TEST_SOURCE_DIR) / "assets";
  const fs::path dst = dir / "assets";
  fs::create_directories(dst);
  for (const auto& e : fs::directory_iterator(src))
    if (e.path().filename() != "Sounds") fs::copy(e.path(), dst / e.path().filename(), fs::copy_options::recursive);
  nlohmann::json cars;
  std::ifstream(dst / "Data/CarInfo.json") >> cars;
  for (auto& level : cars["CarInfos"][0]["CarTime"]) level["Time"] = runSeconds;
  std::ofstream(dst / "Data/CarInfo.json") << cars.dump(1);
  return dst;
}

}  // namespace dl::test
