// The cipher, digest and Base64 against vectors made with the openssl tool.
#include <gtest/gtest.h>

#include <string>

#include "engine/services/Crypto.h"

namespace dl::crypto {
namespace {

std::string Hex(std::span<const std::uint8_t> b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// printf '%s' 'Driftline test pass phrase: fifty-three characters ok' | openssl dgst -md5
constexpr const char* kPhrase = "Driftline test pass phrase: fifty-three characters ok";
constexpr const char* kPhraseMd5 = "378260951741290ff4467ffdd4b648c3";

TEST(Crypto, Md5MatchesOpensslDigests) {
  // printf '%s' RedCube | openssl dgst -md5
  EXPECT_EQ(Hex(Md5("RedCube")), "ba30912c71f0605b17ceb0e59cae9068");
  EXPECT_EQ(Hex(Md5(kPhrase)), kPhraseMd5);
  EXPECT_EQ(Hex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
}

struct CipherCase {
  const char* plain;
  const char* base64;  // printf '%s' PLAIN | openssl enc -des-ede -K 378260951741290ff4467ffdd4b648c3 -nosalt -base64 -A
};

TEST(Crypto, TripleDesEcbMatchesOpensslAndRoundTrips) {
  const Md5Digest key = Md5(kPhrase);
  const CipherCase cases[] = {
      {"12345678", "PmUvWBOZTEgMw9wRHV7KbA=="},  // whole block: gains a block of padding
      {"-1", "jBpCdrcD1dc="},
      {"1000", "zPyx/JAKlBQ="},
      {"", "DMPcER1eymw="},  // padding only
  };
  for (const CipherCase& c : cases) {
    SCOPED_TRACE(c.plain);
    const Bytes cipher = TripleDesEncrypt(key, AsBytes(c.plain));
    EXPECT_EQ(cipher.size() % 8, 0u);
    EXPECT_EQ(Base64Encode(cipher), c.base64);
    const auto decoded = Base64Decode(c.base64);
    ASSERT_TRUE(decoded);
    const auto plain = TripleDesDecrypt(key, *decoded);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), c.plain);
  }
  EXPECT_EQ(TripleDesEncrypt(key, AsBytes("12345678")).size(), 16u);
}

TEST(Crypto, DecryptRefusesWrongKeyPartialBlocksAndEmpty) {
  const Md5Digest key = Md5(kPhrase);
  const Md5Digest other = Md5("another phrase");
  const Bytes cipher = TripleDesEncrypt(key, AsBytes("1000"));
  // Under another key the padding check fails (or, rarely, passes on garbage;
  // this vector is known to fail).
  EXPECT_FALSE(TripleDesDecrypt(other, cipher));
  EXPECT_FALSE(TripleDesDecrypt(key, std::span(cipher).first(7)));
  EXPECT_FALSE(TripleDesDecrypt(key, {}));
}

TEST(Crypto, Base64IsStrict) {
  EXPECT_EQ(Base64Encode(AsBytes("")), "");
  EXPECT_EQ(Base64Encode(AsBytes("f")), "Zg==");
  EXPECT_EQ(Base64Encode(AsBytes("fo")), "Zm8=");
  EXPECT_EQ(Base64Encode(AsBytes("foo")), "Zm9v");
  const auto fo = Base64Decode("Zm8=");
  ASSERT_TRUE(fo);
  EXPECT_EQ(std::string(fo->begin(), fo->end()), "fo");
  for (const char* bad : {"Zm8", "Zm=8", "Z===", "Zm9v\n", "Zm 9", "Zm9-", "Zn==", "Zm9=", "@@@@"}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace dl::crypto
