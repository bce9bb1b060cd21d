// The digest of the content a race's simulation reads: the tables, templates,
// scenes, animations and settings under the asset dir (not the sounds), each
// file by its path and bytes, in path order, hashed with SHA-256. A replay
// carries it so that it is played only on the roads and cars it was driven
// on. Computed once per process, on first use (the recorder and the player).
#pragma once

#include <string>

namespace dl {

// Lower-case hex; "" when the asset dir cannot be read.
const std::string& ContentDigest();
// The same over another asset tree (tests), not cached.
std::string ComputeContentDigest(const std::string& assetDir);

}  // namespace dl
