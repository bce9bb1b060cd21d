// The player's culture (LC_ALL, else LANG, else en-US): the number texts
// "{0:N0}", "{0:F2}", "{0:00}" and the general date-and-time text the refill
// stamp is written and read in. Called by the progress keeper and the
// windows' read-outs; ICU stays behind this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/WallClock.h"

namespace dl {

// A local date and time as ticks of 100 ns counted from 1970-01-01 00:00:00
// on the local wall clock (not UTC): what the player's clock shows.
using LocalTicks = std::int64_t;

class Culture {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;

  // The culture named by the environment: LC_ALL, else LANG, with any
  // ".codeset" and "@modifier" dropped; "en-US" when unset, "C" or "POSIX".
  static std::string FromEnvironment();
  // Switches the culture ("de-DE", "de_DE.UTF-8", ...); empty = from the
  // environment. The first formatting call does this implicitly.
  static void Set(std::string_view name);
  // The culture in use, as a BCP 47 tag ("en-US").
  static std::string Name();

  // Whole number with the culture's group separators: 1234567 -> "1,234,567".
  static std::string FormatN0(std::int64_t value);
  // Exactly two decimals, no grouping, halves rounded away from zero.
  static std::string FormatF2(double value);
  // At least two digits, no grouping: 5 -> "05".
  static std::string Format00(std::int64_t value);

  // `t` on the local wall clock of the device's time zone.
  static LocalTicks ToLocalTicks(WallClock::TimePoint t);
  // General date-and-time text of `t` to the whole second (the fraction is
  // dropped), e.g. "3/14/2024 5:07:09 PM" in en-US.
  static std::string FormatDateTime(LocalTicks t);
  // Reads back what FormatDateTime writes in the same culture; nullopt for a
  // text it cannot read completely.
  static std::optional<LocalTicks> ParseDateTime(std::string_view text);
};

}  // namespace dl
