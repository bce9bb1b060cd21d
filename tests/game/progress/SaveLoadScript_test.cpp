// The encrypted store format, byte for byte, and what an unreadable stored
// value turns into.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/services/PrefsStore.h"
#include "game/progress/SaveLoadScript.h"
#include "game/progress/Utf8.h"
#include "support/TempDir.h"

namespace dl {
namespace {

std::string Hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string Unhex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Utf8, LossyDecodingReplacesEachMaximalBadSubsequence) {
  struct Case {
    const char* inHex;
    const char* outHex;  // python3: bytes.fromhex(IN).decode('utf-8', 'replace').encode().hex()
  };
  const Case cases[] = {
      {"e0a078", "efbfbd78"},                    // truncated 3-byte sequence: one U+FFFD
      {"f0908078", "efbfbd78"},                  // truncated 4-byte sequence: one U+FFFD
      {"eda080", "efbfbdefbfbdefbfbd"},          // a surrogate is three bad bytes
      {"c0af", "efbfbdefbfbd"},                  // overlong
      {"f4908080", "efbfbdefbfbdefbfbdefbfbd"},  // above U+10FFFF
      {"e282", "efbfbd"},                        // cut at the end
      {"6f6bceb0", "6f6bceb0"},                  // well-formed stays
      {"00171f", "00171f"},                      // U+0000 and control characters stay
  };
  for (const Case& c : cases) {
    const std::string in = Unhex(c.inHex);
    EXPECT_EQ(Hex(utf8::DecodeLossy(AsBytes(in))), c.outHex) << c.inHex;
    EXPECT_EQ(utf8::IsValid(AsBytes(in)), std::string(c.inHex) == c.outHex) << c.inHex;
  }
}

// printf '%s' 'Driftline test pass phrase: fifty-three characters ok' | openssl dgst -md5
//   -> 378260951741290ff4467ffdd4b648c3
constexpr const char* kPhrase = "Driftline test pass phrase: fifty-three characters ok";

class SaveLoadScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PrefsStore::Open(tmp_.str())); }
  void TearDown() override { PrefsStore::Close(); }

  test::TempDir tmp_;
  const SaveLoadScript::Secret secret_ = SaveLoadScript::MakeSecret(kPhrase);
};

TEST_F(SaveLoadScriptTest, StoredKeysAndValuesMatchFixedVectors) {
  // printf '%s' RedCube | openssl dgst -md5 -> ba30912c71f0605b17ceb0e59cae9068, its
  // invalid bytes (ba, 91, f0, 90) each becoming U+FFFD (ef bf bd).
  EXPECT_EQ(Hex(SaveLoadScript::StoredKey("RedCube")), "efbfbd30efbfbd2c71efbfbd605b17ceb0e59caeefbfbd68");
  // printf '%s' CarLV1 | openssl dgst -md5 -> e0fee6798d84586d3fc769b142a9516d
  EXPECT_EQ(Hex(SaveLoadScript::StoredKey("CarLV1")), "efbfbdefbfbdefbfbd79efbfbdefbfbd586d3fefbfbd69efbfbd42efbfbd516d");

  // printf '%s' VALUE | openssl enc -des-ede -K 378260951741290ff4467ffdd4b648c3 -nosalt -base64 -A
  SaveLoadScript::SetInt("RedCube", 1000, secret_);
  SaveLoadScript::SetString("Eight", "12345678", secret_);
  SaveLoadScript::SetInt("Minus", -1, secret_);
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("RedCube")), "zPyx/JAKlBQ=");
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("Eight")), "PmUvWBOZTEgMw9wRHV7KbA==");  // 16 bytes
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("Minus")), "jBpCdrcD1dc=");

  EXPECT_EQ(SaveLoadScript::GetInt("RedCube", 0, secret_), 1000);
  EXPECT_EQ(SaveLoadScript::GetString("Eight", secret_), "12345678");
  EXPECT_EQ(SaveLoadScript::GetInt("Minus", 0, secret_), -1);
  // Neither the logical key nor the digits are stored.
  for (const std::string& k : PrefsStore::Keys()) {
    EXPECT_EQ(k.find("RedCube"), std::string::npos);
    EXPECT_NE(PrefsStore::GetString(k), "1000");
  }
}

TEST_F(SaveLoadScriptTest, EmptyAndNonNumericValues) {
  SaveLoadScript::SetString("Blank", "", secret_);
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("Blank")), "DMPcER1eymw=");  // one padding block
  EXPECT_EQ(SaveLoadScript::GetString("Blank", secret_), "");
  EXPECT_EQ(SaveLoadScript::GetInt("Blank", 7, secret_), 7);
  EXPECT_EQ(SaveLoadScript::GetInt("Absent", 9, secret_), 9);
  SaveLoadScript::SetString("Stamp", "3/14/2024 5:07:09 PM", secret_);
  EXPECT_EQ(SaveLoadScript::GetInt("Stamp", 4, secret_), 4);
  SaveLoadScript::SetString("Unicode", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", secret_);
  EXPECT_EQ(SaveLoadScript::GetString("Unicode", secret_), "\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
}

TEST(SaveLoadScriptParse, IntTextsAsSigned32BitDecimals) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},           {"-1", -1},        {"+12", 12},          {"  42\t\n", 42},
      {"2147483647", 2147483647},          {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},        {"-2147483649", std::nullopt},
      {"", std::nullopt}, {"-", std::nullopt}, {"1 2", std::nullopt}, {"12a", std::nullopt},
      {"0x10", std::nullopt}, {"1.5", std::nullopt}, {"--1", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveLoadScript::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(SaveLoadScriptTest, UnreadableValueReadsAsAbsentWithOneWarningAndStays) {
  const std::string notUtf8 =
      SaveLoadScript::EncryptValue(std::string("\xff\xfe", 2), secret_);  // decrypts, but to bytes that are not text
  struct Case {
    const char* why;
    std::string stored;
  };
  const Case cases[] = {
      {"not Base64", "%%%not base64%%%"},
      {"not whole blocks", "AAAA"},
      {"bad padding (another key)", SaveLoadScript::EncryptValue("1000", SaveLoadScript::MakeSecret("other"))},
      {"not UTF-8", notUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string key = SaveLoadScript::StoredKey("RedCube");
    PrefsStore::SetString(key, c.stored);
    const int warnings = Log::WarningCount();
    EXPECT_EQ(SaveLoadScript::GetInt("RedCube", 1000, secret_), 1000);
    EXPECT_EQ(Log::WarningCount(), warnings + 1);
    EXPECT_NE(Log::LastLine().find("\"RedCube\""), std::string::npos) << Log::LastLine();
    EXPECT_EQ(PrefsStore::GetString(key), c.stored) << "the damaged value stays until the game writes the key";
  }
  SaveLoadScript::SetInt("RedCube", 5, secret_);
  EXPECT_EQ(SaveLoadScript::GetInt("RedCube", 0, secret_), 5);
}

}  // namespace
}  // namespace dl
