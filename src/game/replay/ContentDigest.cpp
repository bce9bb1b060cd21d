/*
 * Lists the files under the chosen parts, sorts them, joins them into one buffer and hashes it. An
 * empty string means no digest could be made, and the cached form keeps that result too for the
 * life of the process.
 */
#include "game/replay/ContentDigest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/services/Crypto.h"

namespace dl {
namespace {

// What the simulation reads; sounds and pictures change nothing it computes.
constexpr const char* kParts[] = {"Anim", "Data", "Prefabs", "Scenes", "settings.json"};

}  // namespace

std::string ComputeContentDigest(const std::string& assetDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (const char* part : kParts) {
    const fs::path p = fs::path(assetDir) / part;
    if (fs::is_regular_file(p, ec)) {
      files.push_back(part);
      continue;
    }
    // A part that is absent adds nothing; the digest fails only when no part yields a file.
    if (!fs::is_directory(p, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), assetDir, ec).generic_string());
  }
  if (files.empty()) {
    Log::Warn("replays: no content under %s to digest", assetDir.c_str());
    return "";
  }
  // Directory walks come in no fixed order, so without sorting the same content could give
  // different digests on two machines.
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> all;
  for (const std::string& rel : files) {
    std::ifstream in(fs::path(assetDir) / rel, std::ios::binary);
    if (!in) {
      Log::Warn("replays: cannot read %s/%s for the content digest", assetDir.c_str(), rel.c_str());
      return "";
    }
    // Path and size each end in a zero byte, so bytes cannot shift between a name, a size and the
    // contents unnoticed: "Data/a.json", "3", then three bytes.
    const std::string head = rel + '\0';
    all.insert(all.end(), head.begin(), head.end());
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string size = std::to_string(bytes.size()) + '\0';
    all.insert(all.end(), size.begin(), size.end());
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  const crypto::Sha256Digest d = crypto::Sha256(all);
  static const char* const kHex = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : d) {
    // High half first: 0x3F becomes "3f".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

const std::string& ContentDigest() {
  static const std::string digest = ComputeContentDigest(Paths::AssetDir());
  return digest;
}

}  // namespace dl
