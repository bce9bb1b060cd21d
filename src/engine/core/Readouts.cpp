/*
 * Holds the registered read-outs in one list, in the order their names were first added, and turns
 * them into JSON text on request. Each output call gives a callback a fresh TraceWriter that
 * appends straight to the caller's string. Lookups walk the list and compare names, which Add
 * keeps unique.
 */
#include "engine/core/Readouts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace dl {
namespace {

struct Entry {
  std::string name;
  const Component* owner;
  ReadoutFn fn;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> e;
  return e;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Each value calls this before writing itself. For [1,2], BeginArray clears the flag so 1 gets no
// comma, then 1 sets it and 2 is preceded by one. EndArray sets it again, since the finished array
// is itself a value in whatever surrounds it.
void TraceWriter::Separate() {
  if (needComma_) out_.push_back(',');
  needComma_ = true;
}

void TraceWriter::Int(int64_t v) {
  Separate();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  out_ += buf;
}

void TraceWriter::Number(double v) {
  Separate();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  char buf[32];
  // Six significant digits: 1234567 comes out as 1.23457e+06, so exact integers belong in Int.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  out_ += buf;
}

void TraceWriter::Bool(bool v) {
  Separate();
  out_ += v ? "true" : "false";
}

void TraceWriter::String(std::string_view v) {
  Separate();
  AppendJsonString(out_, v);
}

void TraceWriter::Null() {
  Separate();
  out_ += "null";
}

void TraceWriter::BeginArray() {
  Separate();
  out_.push_back('[');
  needComma_ = false;
}

void TraceWriter::EndArray() {
  out_.push_back(']');
  needComma_ = true;
}

void Readouts::Add(const Component* owner, std::string_view name, ReadoutFn fn) {
  for (Entry& e : Entries())
    if (e.name == name) {
      // Replacing in place keeps the entry's position in the output.
      e.owner = owner;
      e.fn = std::move(fn);
      return;
    }
  Entries().push_back(Entry{std::string(name), owner, std::move(fn)});
}

void Readouts::Remove(std::string_view name) {
  auto& v = Entries();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].name == name) {
      v.erase(v.begin() + static_cast<long>(i));
      return;
    }
}

void Readouts::RemoveOwner(const Component* owner) {
  // Entries added without an owner stay until they are removed by name or cleared.
  if (!owner) return;
  auto& v = Entries();
  // Runs backwards because erasing shifts only later entries, which have already been visited.
  for (size_t i = v.size(); i-- > 0;)
    if (v[i].owner == owner) v.erase(v.begin() + static_cast<long>(i));
}

bool Readouts::Has(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.name == name) return true;
  return false;
}

void Readouts::WriteAll(std::string& out) {
  bool first = true;
  for (const Entry& e : Entries()) {
    if (!first) out.push_back(',');
    first = false;
    AppendJsonString(out, e.name);
    out.push_back(':');
    const size_t before = out.size();
    TraceWriter w(out);
    e.fn(w);
    // A callback that wrote nothing would leave a name without a value, which is not valid JSON.
    if (out.size() == before) out += "null";
  }
}

std::string Readouts::ValueOf(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.name == name) {
      std::string out;
      TraceWriter w(out);
      e.fn(w);
      return out;
    }
  return {};
}

int64_t Readouts::IntOf(std::string_view name, int64_t fallback) {
  const std::string text = ValueOf(name);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed: "12" gives 12, while "1.5" stops at the dot and an absent
  // read-out's empty text fails to parse, so both give the fallback.
  return ec == std::errc() && end == text.data() + text.size() ? v : fallback;
}

void Readouts::Clear() { Entries().clear(); }

}  // namespace dl
