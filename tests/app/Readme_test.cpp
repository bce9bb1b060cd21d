// The README's map names every group the build knows, and its benchmark list
// every benchmark: a group or benchmark added without a line there fails.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dl::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Readme, TheMapNamesEveryGroupAndTheListEveryBenchmark) {
  const std::string readme = Read(fs::path(DL_TEST_SOURCE_DIR) / "README.md");
  ASSERT_FALSE(readme.empty());
  const auto layers = nlohmann::json::parse(Read(fs::path(DL_BUILD_DIR) / "layers.json"));
  ASSERT_FALSE(layers["groups"].empty());
  for (const auto& [group, rule] : layers["groups"].items())
    EXPECT_NE(readme.find("| `src/" + group + "/` |"), std::string::npos) << "the map lacks " << group;
  int benchmarks = 0;
  for (const auto& e : fs::directory_iterator(fs::path(DL_TEST_SOURCE_DIR) / "bench")) {
    const std::string name = e.path().stem().string();
    if (e.path().extension() != ".cpp" || name.rfind("bench_", 0) != 0) continue;
    ++benchmarks;
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << "the benchmark list lacks " << name;
  }
  EXPECT_GT(benchmarks, 0);
}

}  // namespace
}  // namespace dl::test
