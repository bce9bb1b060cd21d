// The log-once helper: one line per fault (or per key) until it is reset.
#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace dl {
namespace {

TEST(LogOnce, SaysALineOnceUntilReset) {
  LogOnce once;
  const int before = Log::WarningCount();
  once.Warn("first %d", 1);
  EXPECT_EQ(Log::LastLine(), "first 1");
  once.Warn("second %d", 2);
  once.Error("third");  // the same fault in other words: still said
  EXPECT_EQ(Log::WarningCount(), before + 1);
  EXPECT_EQ(Log::LastLine(), "first 1");
  once.Reset();
  once.Error("again");
  EXPECT_EQ(Log::WarningCount(), before + 2);
  EXPECT_EQ(Log::LastLine(), "again");
}

TEST(LogOnce, WarnForSaysEachKeyOnceAndKeepsTheFlagApart) {
  LogOnce once;
  const int before = Log::WarningCount();
  for (const char* key : {"a", "b", "a", "b", "c"}) once.WarnFor(key, "no %s", key);
  EXPECT_EQ(Log::WarningCount(), before + 3);
  EXPECT_EQ(Log::LastLine(), "no c");
  once.Warn("plain");  // keys do not use up the plain line
  EXPECT_EQ(Log::WarningCount(), before + 4);
  once.Reset();
  once.WarnFor("a", "no %s again", "a");
  EXPECT_EQ(Log::LastLine(), "no a again");
}

}  // namespace
}  // namespace dl
