// The list of faults the content check finds, one line each ("<file>:
// <fault>"), with repeats of one kind in one file summed up. Filled by every
// topic of the check (segments, car models, pickups, tables, scenes), read by
// its entry point.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dl {

class ContentProblems {
 public:
  static constexpr int kMaxLinesPerKind = 4;  // repeated faults of one kind in one file are summed up

  void Add(const std::string& file, const std::string& what) { lines_.push_back(file + ": " + what); }
  // Adds at most `limit` lines of one kind per file, then one summary line (at Flush).
  void AddCounted(const std::string& file, const std::string& kind, const std::string& what,
                  int limit = kMaxLinesPerKind);
  // Lines from the object loader ("<file>: <object>: <what>"), repeats of one "what" summed up.
  void AddLoaderLines(const std::string& file, const std::vector<std::string>& lines);
  // Writes the summary lines of the kinds that went over their limit.
  void Flush();

  std::vector<std::string>& lines() { return lines_; }

 private:
  struct Pending {
    std::string file, kind;
    int limit;
  };
  std::vector<std::string> lines_;
  std::map<std::string, int> counts_;
  std::map<std::string, Pending> pending_;
};

// printf-style formatting of up to four numbers into a line.
std::string Fmt(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0);

}  // namespace dl
