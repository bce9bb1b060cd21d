/*
 * Formats numbers and dates by the rules of one culture at a time and reads such dates back, with
 * ICU doing the work. Build makes a full set of formatters and swaps it into a shared global; the
 * format and parse calls fetch it through Current(), which builds one from the environment on
 * first use. Times are local ticks counted from 1970: the zone offset is added in ToLocalTicks, so
 * the date formatter itself runs on GMT.
 */
#include "engine/services/Culture.h"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"

namespace dl {
namespace {

constexpr std::int64_t kTicksPerMs = 10'000;

// Formatters of the culture in use, built once per culture.
struct Formatters {
  std::string name;
  std::unique_ptr<icu::NumberFormat> n0;
  std::unique_ptr<icu::NumberFormat> f2;
  std::unique_ptr<icu::NumberFormat> d2;
  std::unique_ptr<icu::SimpleDateFormat> dateTime;  // on GMT: it reads and writes local ticks
};

std::unique_ptr<Formatters> gCulture;
std::unique_ptr<icu::TimeZone> gZone;

std::string ToUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "", "C" and "POSIX" -> "".
std::string StripPosix(std::string_view name) {
  std::string n(name.substr(0, name.find_first_of(".@")));
  if (n == "C" || n == "POSIX") return "";
  return n;
}

// The short date with the year written in full, so the text names its
// century: "M/d/yy" -> "M/d/y". Quoted literals are left alone.
icu::UnicodeString FullYear(const icu::UnicodeString& pattern) {
  icu::UnicodeString out;
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    const char16_t c = pattern.charAt(i);
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u'y') {
      int32_t run = 0;
      while (i + run < pattern.length() && pattern.charAt(i + run) == u'y') ++run;
      // "dd.MM.yy" becomes "dd.MM.y", while a run of another length is copied as it is. The loop's
      // own ++i steps past the last y, hence run - 1.
      out.append(run == 2 ? icu::UnicodeString(u"y") : icu::UnicodeString(pattern, i, run));
      i += run - 1;
      continue;
    }
    out.append(c);
  }
  return out;
}

std::unique_ptr<icu::NumberFormat> MakeNumber(const icu::Locale& loc, int minInt, int fraction, bool grouping) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(loc, status));
  if (U_FAILURE(status) || !f) return nullptr;
  f->setGroupingUsed(grouping);
  f->setMinimumIntegerDigits(minInt);
  f->setMinimumFractionDigits(fraction);
  f->setMaximumFractionDigits(fraction);
  // ICU rounds ties to even by default; with two decimals this makes 0.125 come out as 0.13 and
  // not 0.12.
  if (auto* d = dynamic_cast<icu::DecimalFormat*>(f.get())) d->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
  return f;
}

std::unique_ptr<icu::SimpleDateFormat> MakeDateTime(const icu::Locale& loc) {
  std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  // The casts only borrow; date and time keep ownership. A DateFormat of another type has no
  // pattern to join, so no formatter is made then.
  auto* sd = dynamic_cast<icu::SimpleDateFormat*>(date.get());
  auto* st = dynamic_cast<icu::SimpleDateFormat*>(time.get());
  if (!sd || !st) return nullptr;
  icu::UnicodeString datePattern, timePattern;
  sd->toPattern(datePattern);
  st->toPattern(timePattern);
  UErrorCode status = U_ZERO_ERROR;
  auto f = std::make_unique<icu::SimpleDateFormat>(FullYear(datePattern) + u" " + timePattern, loc, status);
  if (U_FAILURE(status)) return nullptr;
  // The formatter takes ownership of its zone, while getGMT() returns a shared one, so it is given
  // a clone.
  f->adoptTimeZone(icu::TimeZone::getGMT()->clone());
  // A month 13 is now a parse error and does not roll over into the next year.
  f->setLenient(false);
  return f;
}

void Build(std::string_view requested) {
  std::string posix = StripPosix(requested.empty() ? Culture::FromEnvironment() : requested);
  for (char& c : posix) {
    if (c == '-') c = '_';
  }
  if (posix.empty()) posix = "en_US";
  icu::Locale loc(posix.c_str());
  if (loc.isBogus()) {
    Log::Warn("culture \"%s\" is not known; using en-US", posix.c_str());
    loc = icu::Locale("en_US");
  }
  UErrorCode status = U_ZERO_ERROR;
  auto f = std::make_unique<Formatters>();
  // Taken before the digits keyword is set, which would otherwise show up in the tag.
  f->name = loc.toLanguageTag<std::string>(status);
  // Western digits everywhere: the read-outs' font and the stamp parser expect them.
  loc.setKeywordValue("numbers", "latn", status);
  f->n0 = MakeNumber(loc, 1, 0, true);
  f->f2 = MakeNumber(loc, 1, 2, false);
  f->d2 = MakeNumber(loc, 2, 0, false);
  f->dateTime = MakeDateTime(loc);
  if (!f->n0 || !f->f2 || !f->d2 || !f->dateTime) {
    Log::Error("culture \"%s\": ICU cannot build its formats; using en-US", posix.c_str());
    // One retry at most: the second pass has posix equal to "en_US" and falls through. A set with
    // gaps is then kept, and its users answer a null formatter with plain digits, an empty date or
    // nullopt.
    if (posix != "en_US") return Build("en-US");
  }
  gCulture = std::move(f);
}

Formatters& Current() {
  if (!gCulture) Build("");
  return *gCulture;
}

std::string FormatWith(const icu::NumberFormat* f, auto value) {
  if (!f) return std::to_string(value);
  icu::UnicodeString out;
  f->format(value, out);
  return ToUtf8(out);
}

}  // namespace

std::string Culture::FromEnvironment() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    const char* v = std::getenv(var);
    // LC_ALL wins over LANG, but "C" names no culture and is passed over: LC_ALL=C with
    // LANG=de_DE.UTF-8 gives "de_DE".
    if (v && *v && !StripPosix(v).empty()) return StripPosix(v);
  }
  return "en-US";
}

void Culture::Set(std::string_view name) { Build(name); }
std::string Culture::Name() { return Current().name; }

std::string Culture::FormatN0(std::int64_t value) {
  return FormatWith(Current().n0.get(), static_cast<int64_t>(value));
}
std::string Culture::FormatF2(double value) { return FormatWith(Current().f2.get(), value); }
std::string Culture::Format00(std::int64_t value) {
  return FormatWith(Current().d2.get(), static_cast<int64_t>(value));
}

LocalTicks Culture::ToLocalTicks(WallClock::TimePoint t) {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  const std::int64_t utc = std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count();
  // The zone is read once and kept, so a later change of the system's zone is not noticed. If the
  // offset lookup fails, the UTC ticks are returned unshifted.
  if (!gZone) gZone.reset(icu::TimeZone::createDefault());
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  gZone->getOffset(static_cast<UDate>(utc / kTicksPerMs), false, raw, dst, status);
  if (U_FAILURE(status)) return utc;
  return utc + static_cast<std::int64_t>(raw + dst) * kTicksPerMs;
}

std::string Culture::FormatDateTime(LocalTicks t) {
  auto* f = Current().dateTime.get();
  if (!f) return "";
  std::int64_t seconds = t / kTicksPerSecond;
  // Division rounds towards zero: -1 tick gives 0 seconds but has to show as 23:59:59 of the day
  // before.
  if (t % kTicksPerSecond < 0) --seconds;  // floor, also before 1970
  icu::UnicodeString out;
  f->format(static_cast<UDate>(seconds) * 1000.0, out);
  return ToUtf8(out);
}

namespace {
constexpr std::size_t kMaxStampLength = 64;
constexpr double kFirstMs = -62135596800000.0;  // 0001-01-01 00:00:00
constexpr double kLastMs = 253402300799999.0;   // 9999-12-31 23:59:59.999
}  // namespace

std::optional<LocalTicks> Culture::ParseDateTime(std::string_view text) {
  auto* f = Current().dateTime.get();
  // A stamp is a short date and time; anything longer is not one (and a
  // forged text of millions of digits would take seconds to parse).
  if (!f || text.empty() || text.size() > kMaxStampLength) return std::nullopt;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition pos(0);
  const UDate ms = f->parse(u, pos);
  // The whole text has to be used up, so a valid stamp with extra characters behind it is refused.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
  // Written as a negated range so that NaN fails too. The range also keeps the product below
  // within 64 bits: the last value times 10,000 is about 2.5e18.
  if (!(ms >= kFirstMs && ms <= kLastMs)) return std::nullopt;  // years 1 to 9999 only
  return static_cast<LocalTicks>(ms) * kTicksPerMs;
}

}  // namespace dl
