/*
 * Wraps OpenSSL's EVP calls for digests, Triple DES and Base64 encoding; Base64 decoding is done
 * by hand so that it can be strict. Both directions of the cipher go through one routine, and the
 * public calls turn its failure into an empty buffer or nullopt. No state is kept between calls.
 */
#include "engine/services/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace dl::crypto {
namespace {

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

constexpr int kBlock = 8;

// Runs one whole ECB pass; false when OpenSSL refuses (bad padding on decrypt).
bool RunCipher(const Md5Digest& key, std::span<const std::uint8_t> in, bool encrypt, Bytes& out) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1) {
    return false;
  }
  // Padding adds 1 to 8 bytes, so one extra block is enough room: 5 bytes in give 8 out, 8 give
  // 16. The final call writes after what the update wrote, and the two counts add up to the true
  // length.
  out.assign(in.size() + kBlock, 0);
  int written = 0;
  int tail = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1) return false;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) return false;
  out.resize(static_cast<std::size_t>(written + tail));
  return true;
}

int DecodeDigit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Md5Digest Md5(std::span<const std::uint8_t> data) {
  Md5Digest digest{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_md5(), nullptr);
  return digest;
}

Md5Digest Md5(std::string_view text) {
  return Md5(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
  Sha256Digest digest{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_sha256(), nullptr);
  return digest;
}

Bytes TripleDesEncrypt(const Md5Digest& key, std::span<const std::uint8_t> plain) {
  Bytes out;
  // Success gives at least one block, even for empty input, so an empty result means failure.
  if (!RunCipher(key, plain, true, out)) out.clear();
  return out;
}

std::optional<Bytes> TripleDesDecrypt(const Md5Digest& key, std::span<const std::uint8_t> cipher) {
  if (cipher.empty() || cipher.size() % kBlock != 0) return std::nullopt;
  Bytes out;
  if (!RunCipher(key, cipher, false, out)) return std::nullopt;
  return out;
}

std::string Base64Encode(std::span<const std::uint8_t> data) {
  // Four characters for each group of up to 3 bytes, plus the NUL that EVP_EncodeBlock writes: 4
  // bytes need 9, and the resize leaves 8.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = (text[text.size() - 2] == '=') ? 2 : 1;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - pad; ++i) {
    const int d = DecodeDigit(text[i]);
    if (d < 0) return std::nullopt;  // stray "=", white space or foreign byte
    acc = (acc << 6) | static_cast<std::uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      // "TQ==" holds the digits 19 and 16: acc is 1232 with 12 bits, 77 goes out and the 4 bits
      // kept are 0. With "TR==" a 1 is left over and the text is refused.
      acc &= (1u << bits) - 1;
    }
  }
  if (acc != 0) return std::nullopt;  // bits left over after the last byte
  return out;
}

}  // namespace dl::crypto
