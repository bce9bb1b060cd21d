// Named read-outs of game state for the trace: game code registers a writer
// under a dotted name ("car.y"); the runner's trace writes every read-out
// once per traced frame. Writers fill a reused buffer: no allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/InlineFunction.h"

namespace dl {

class Component;

// Writes one JSON value (a number, a bool, a string or an array of them).
class TraceWriter {
 public:
  explicit TraceWriter(std::string& out) : out_(out) {}
  void Int(int64_t v);
  void Number(double v);  // NaN and infinities are written as null
  void Bool(bool v);
  void String(std::string_view v);
  void Null();
  void BeginArray();
  void EndArray();

 private:
  void Separate();
  std::string& out_;
  bool needComma_ = false;
};

using ReadoutFn = InlineFunction<void(TraceWriter&), 32>;

class Readouts {
 public:
  // Registers (or replaces) the read-out `name`; `owner` (may be null)
  // removes it when the owner is destroyed.
  static void Add(const Component* owner, std::string_view name, ReadoutFn fn);
  static void Remove(std::string_view name);
  static void RemoveOwner(const Component* owner);
  static bool Has(std::string_view name);
  // Appends `"name":value` pairs, comma-separated, to `out`.
  static void WriteAll(std::string& out);
  // The JSON value text of one read-out (tests); empty when absent.
  static std::string ValueOf(std::string_view name);
  // An integer read-out's value; `fallback` when it is absent or not an integer.
  static int64_t IntOf(std::string_view name, int64_t fallback = 0);
  static void Clear();
};

// Writes `s` as a JSON string literal.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace dl
