/*
 * Keeps text and integers encrypted in PrefsStore. Writes turn the name into a digest key and the
 * value into cipher text; reads reverse only the value, and GetString and GetInt build on
 * TryGetString, which alone tells an absent value from an unreadable one. No secret is held here,
 * so reads must pass the one used for writing, and CheckSecret has to be asked before the first
 * write.
 */
#include "game/progress/SaveLoadScript.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/services/PrefsStore.h"
#include "game/progress/Utf8.h"

namespace dl {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Encrypted under the key and kept beside the values: tells a store written
// under another key from ours without trying every value.
constexpr const char* kCheckName = "key_check";
// Changing this text makes the check value of every existing store differ, so CheckSecret would
// refuse them all.
constexpr const char* kCheckText = "driftline store key check";

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

SaveLoadScript::Secret SaveLoadScript::MakeSecret(std::string_view passPhrase) { return crypto::Md5(passPhrase); }

// One-way: names cannot be recovered from the stored keys, so code that walks the store sees only
// digests.
std::string SaveLoadScript::StoredKey(std::string_view key) {
  const crypto::Md5Digest digest = crypto::Md5(key);
  return utf8::DecodeLossy(digest);
}

std::string SaveLoadScript::EncryptValue(std::string_view value, const Secret& secret) {
  return crypto::Base64Encode(crypto::TripleDesEncrypt(secret, AsBytes(value)));
}

std::optional<std::string> SaveLoadScript::DecryptValue(std::string_view stored, const Secret& secret) {
  const std::optional<crypto::Bytes> cipher = crypto::Base64Decode(stored);
  if (!cipher) return std::nullopt;
  const std::optional<crypto::Bytes> plain = crypto::TripleDesDecrypt(secret, *cipher);
  // A wrong key can still leave padding that looks right; the UTF-8 test catches many of those
  // results. An empty plain text is a valid value, not a failure.
  if (!plain || !utf8::IsValid(*plain)) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

void SaveLoadScript::SetString(std::string_view _key, std::string_view _value, const Secret& _secret) {
  PrefsStore::SetString(StoredKey(_key), EncryptValue(_value, _secret));
}

void SaveLoadScript::SetInt(std::string_view _key, int _value, const Secret& _secret) {
  SetString(_key, std::to_string(_value), _secret);
}

SaveLoadScript::Read SaveLoadScript::TryGetString(std::string_view _key, const Secret& _secret, std::string& out) {
  // Cleared first because GetString ignores the result and relies on "" for both failures.
  out.clear();
  const std::string stored = PrefsStore::GetString(StoredKey(_key), "");
  // Cannot hide a stored empty value: padding makes that one 8-byte block, 12 Base64 characters.
  if (stored.empty()) return Read::Absent;
  std::optional<std::string> value = DecryptValue(stored, _secret);
  if (!value) {
    Log::Warn("stored value of \"%.*s\" cannot be read; using its default", static_cast<int>(_key.size()),
              _key.data());
    return Read::Unreadable;
  }
  out = std::move(*value);
  return Read::Value;
}

std::string SaveLoadScript::GetString(std::string_view _key, const Secret& _secret) {
  std::string out;
  TryGetString(_key, _secret, out);
  return out;
}

bool SaveLoadScript::CheckSecret(const Secret& _secret) {
  // ECB uses no random start value, so equal text and key give equal cipher text and comparing the
  // encrypted forms is enough.
  const std::string expected = EncryptValue(kCheckText, _secret);
  if (const std::optional<std::string> check = PrefsStore::GetMeta(kCheckName)) return *check == expected;
  // No check value yet: the encrypted values decide. Under another key a
  // value still decrypts now and then (its padding happens to hold), so the
  // larger share wins.
  int readable = 0, unreadable = 0;
  for (const std::string& key : PrefsStore::Keys()) {
    const std::string stored = PrefsStore::GetString(key, "");
    if (stored.empty() || !crypto::Base64Decode(stored)) continue;  // plain settings are ints
    ++(DecryptValue(stored, _secret) ? readable : unreadable);
  }
  // A tie passes, so a new store with 0 against 0 accepts the secret and receives its check value.
  if (unreadable > readable) return false;
  PrefsStore::SetMeta(kCheckName, expected);
  return true;
}

int SaveLoadScript::GetInt(std::string_view _key, int defaultValue, const Secret& _secret) {
  return ParseInt(GetString(_key, _secret)).value_or(defaultValue);
}

std::optional<int> SaveLoadScript::ParseInt(std::string_view text) {
  std::size_t i = 0, end = text.size();
  while (i < end && IsSpace(text[i])) ++i;
  while (end > i && IsSpace(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == end) return std::nullopt;
  long long v = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Tested at each digit, so v cannot overflow. The extra 1 admits 2147483648, needed for
    // -2147483648; without the minus sign the final range test rejects it.
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace dl
