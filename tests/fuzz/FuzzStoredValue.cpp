// A stored value as the game reads it back: Base64, Triple DES and its
// padding, UTF-8, the int parse and the refill stamp's parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/services/Culture.h"
#include "game/progress/SaveLoadScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  static const SaveLoadScript::Secret secret =
      SaveLoadScript::MakeSecret("Fuzzing pass phrase of fifty-three characters, ASCII!");
  static const bool culture = (Culture::Set("en-US"), true);
  (void)culture;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> plain = SaveLoadScript::DecryptValue(text, secret)) {
    SaveLoadScript::ParseInt(*plain);
    Culture::ParseDateTime(*plain);
  }
  // The plain text as well: what a decrypted value can hold.
  SaveLoadScript::ParseInt(text);
  Culture::ParseDateTime(text);
  // Round trip: whatever is written reads back the same.
  const std::string stored = SaveLoadScript::EncryptValue(text, secret);
  const std::optional<std::string> back = SaveLoadScript::DecryptValue(stored, secret);
  const bool validUtf8 = back.has_value();
  if (validUtf8 && *back != text) __builtin_trap();
  return 0;
}
