// The encrypted side of the store: a key becomes the UTF-8 text of its MD5, a
// value two-key Triple DES (ECB, PKCS#7) under the caller's secret, as Base64.
// The format never changes, or stored progress becomes unreadable. Called by
// DataManager with its secret; reads and writes PrefsStore.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/services/Crypto.h"

namespace dl {

class SaveLoadScript {
 public:
  using Secret = crypto::Md5Digest;  // 16 bytes: K1 | K2 of the cipher

  // The MD5 digest of the pass phrase's bytes.
  static Secret MakeSecret(std::string_view passPhrase);
  // The key the store keeps for `key`: its digest decoded as UTF-8, each
  // invalid sequence becoming U+FFFD.
  static std::string StoredKey(std::string_view key);
  // Value text -> stored Base64 text, and back; nullopt when the stored text
  // is not Base64, fails its padding or does not decrypt to UTF-8.
  static std::string EncryptValue(std::string_view value, const Secret& secret);
  static std::optional<std::string> DecryptValue(std::string_view stored, const Secret& secret);

  static void SetString(std::string_view _key, std::string_view _value, const Secret& _secret);
  static void SetInt(std::string_view _key, int _value, const Secret& _secret);
  // The stored text, or "" when absent. A value that cannot be read also
  // gives "" (so its default applies) with one warning naming `_key`; it
  // stays stored until the key is next written.
  static std::string GetString(std::string_view _key, const Secret& _secret);
  // GetString read as a signed 32-bit decimal (white space around it and a
  // leading sign allowed); `defaultValue` when it does not parse.
  static int GetInt(std::string_view _key, int defaultValue, const Secret& _secret);

  // What a read found: nothing stored, a value, or a stored value that
  // cannot be read (which must never be replaced by a default).
  enum class Read { Absent, Value, Unreadable };
  static Read TryGetString(std::string_view _key, const Secret& _secret, std::string& out);

  // Whether the store's values were written under `_secret`: the check value
  // kept beside them says so; a store without one (written before it existed,
  // or new) is judged by whether its encrypted values decrypt, and then gets
  // one. False when the store belongs to another key: nothing may be written.
  static bool CheckSecret(const Secret& _secret);

  // Signed 32-bit decimal with optional surrounding white space and sign.
  static std::optional<int> ParseInt(std::string_view text);
};

}  // namespace dl
