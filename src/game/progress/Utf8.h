// UTF-8 checks for the preference store: strict validation of decrypted
// values and the lossy decoding that turns a key digest into a stored key.
// Called by SaveLoadScript; reads nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <cstdint>

namespace dl::utf8 {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or code
// points above U+10FFFF).
bool IsValid(std::span<const std::uint8_t> bytes);

// Decodes `bytes` as UTF-8 and re-encodes the text as UTF-8, replacing each
// maximal ill-formed subsequence with U+FFFD (the Unicode recommended
// practice), so the result is always well-formed.
std::string DecodeLossy(std::span<const std::uint8_t> bytes);

}  // namespace dl::utf8
