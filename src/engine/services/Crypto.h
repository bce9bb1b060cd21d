// Byte-level crypto the preference store is built on: MD5, two-key Triple DES
// in ECB mode with PKCS#7 padding, and standard Base64 (RFC 4648, "=" padding,
// no line breaks). Called by SaveLoadScript; OpenSSL stays behind this file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dl::crypto {

using Bytes = std::vector<std::uint8_t>;
using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::span<const std::uint8_t> data);
Md5Digest Md5(std::string_view text);  // of the text's bytes as they stand

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest Sha256(std::span<const std::uint8_t> data);

// Two-key Triple DES (K1 = key[0..7], K2 = key[8..15], K3 = K1), ECB, PKCS#7.
// Encryption always succeeds; a whole block of padding is added when the
// input fills whole 8-byte blocks.
Bytes TripleDesEncrypt(const Md5Digest& key, std::span<const std::uint8_t> plain);
// nullopt when the input is not whole blocks or its padding is wrong.
std::optional<Bytes> TripleDesDecrypt(const Md5Digest& key, std::span<const std::uint8_t> cipher);

std::string Base64Encode(std::span<const std::uint8_t> data);
// Strict: nullopt for characters outside the alphabet, a length that is not
// a multiple of 4, misplaced "=" or non-zero bits after the last digit.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace dl::crypto
