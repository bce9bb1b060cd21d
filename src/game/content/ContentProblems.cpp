/*
 * Repeats are counted per file and kind: lines within the limit are stored at once, later ones
 * only mark the pair as pending. Flush turns those marks into summary lines, so it belongs after
 * the last fault.
 */
#include "game/content/ContentProblems.h"

#include <cstdio>

namespace dl {

std::string Fmt(const char* fmt, double a, double b, double c, double d) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

void ContentProblems::AddCounted(const std::string& file, const std::string& kind, const std::string& what,
                                 int limit) {
  const std::string key = file + "\n" + kind;
  int& n = counts_[key];
  if (++n <= limit) Add(file, what);
  else pending_[key] = {file, kind, limit};
}

void ContentProblems::AddLoaderLines(const std::string& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Splitting at the last ": " makes "a.json: Wheel: no mesh" count as "no mesh", whichever
    // object it names.
    const size_t cut = line.rfind(": ");
    const std::string kind = cut == std::string::npos ? line : line.substr(cut + 2);
    const std::string key = file + "\n" + kind;
    if (++counts_[key] <= 2) lines_.push_back(line);
    else pending_[key] = {file, kind, 2};
  }
}

void ContentProblems::Flush() {
  for (const auto& [key, p] : pending_)
    Add(p.file, "... and " + std::to_string(counts_[key] - p.limit) + " more like that (" + p.kind + ")");
  pending_.clear();
}

}  // namespace dl
