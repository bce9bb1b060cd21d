// Whole-file writes that a crash cannot tear: the text goes to a temporary
// file beside the target, is synced, and is renamed over it, so a reader
// finds the old file or the whole new one. Used by the replay store and the
// score client's queue; reads nothing.
#pragma once

#include <sys/types.h>

#include <string>

namespace dl {

// Writes `text` to `path` (mode `mode` for a new file); false with `error`
// on failure, the old file left as it was and no temporary file behind.
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string& error, mode_t mode = 0644);

}  // namespace dl
