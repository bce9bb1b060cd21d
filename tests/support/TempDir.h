// A fresh directory under the system temp dir for one test, removed after:
// the suite's one scratch-directory helper. Named after the test; several in
// one test each get their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace dl::test {

class TempDir {
 public:
  TempDir() {
    static int made = 0;  // per process: two in one test never share a path
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "scratch";
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests: Prefix/Suite, Name/0
    path_ = std::filesystem::temp_directory_path() /
            ("dl_" + std::to_string(getpid()) + "_" + name + "_" + std::to_string(made++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;  // a destructor must not throw; a leftover is harmless
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace dl::test
