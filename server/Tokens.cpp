/*
 * Gives the service its tokens and digests as lowercase hex, both taken from OpenSSL, and throws
 * std::runtime_error when OpenSSL reports a failure, so no half-made value is returned.
 */
#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace dl::server {
namespace {

// High nibble first: the byte 0x3f becomes "3f", and n bytes give 2n digits.
std::string Hex(const unsigned char* p, size_t n) {
  static const char* const kHex = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

}  // namespace

std::string NewToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the random generator failed");
  return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return Hex(d, n);
}

}  // namespace dl::server
