/*
 * Checks the encryption of passwords and streams, Base64 texts, the sources of the keys, login
 * tokens and hashes. CryptPassword encrypts with the current PasswordKey and PasswordIV and writes
 * Base64, DecryptPassword goes back the same way, and login tokens are such texts too. Tests that
 * use the configured keys start with a CleanSettings, since an environment variable or a registry
 * value changes the result.
 */
#include "common/services/crypto.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/services/environment.h"
#include "common/services/guid.h"
#include "platform/registry.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;

// Expected values below were computed with the openssl command line from the same key and IV:
//   printf '%s' TEXT | openssl enc -aes-256-cbc -K 547138...634636 -iv 5a7237...583524 -a -A
// and with sha256sum.

namespace {

// A clean settings environment: no override variables and an empty registry; the folders
// that the process environment may create lie in the temporary folder too.
struct CleanSettings {
  TempDir dir;
  ScopedEnv env{{"VELMORAN_PASSWORD_KEY", std::nullopt},
                {"VELMORAN_PASSWORD_IV", std::nullopt},
                {"VELMORAN_FILE_KEY", std::nullopt}};
  CleanSettings() {
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"})
      env.Set(var, dir.path());
  }
};

TBytes B(std::string_view s) { return TBytes(s.begin(), s.end()); }

}  // namespace

TEST(Crypto, PasswordTextsMatchOpenssl) {
  CleanSettings clean;
  // The 60 bytes of the last case become 64 encrypted bytes and 88 characters, 12 over the line of
  // 76, hence the CR LF in its text.
  struct Case {
    std::string plain, base64;
  } cases[] = {
      {"", "E9yE941m2hCNKb1Sk3PG4Q=="},
      {"secret", "bqPiogDtP+qe1b8EhR5w5j=="},
      {"Pässwörd", "Nai4l7gEyg19avaAw34LqQ=="},
      {std::string(60, 'x'),
       "SfKPdvDR4KJvv7+XVYFh2iB9hRLqQx+bmGquk2RKCWVDkmP7PIg5oVXRmFXtJIiEkSdAdZnYJnTi\r\n44oHDsQJ/A=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(CryptPassword(c.plain), c.base64);
    EXPECT_EQ(DecryptPassword(c.base64), c.plain);
  }
  // An empty password still becomes one block of padding: 16 bytes, or 24 characters of Base64.
  EXPECT_EQ(CryptPassword("").size(), 24u);
}

TEST(Crypto, BytesFormSizesAndVector) {
  CleanSettings clean;
  const std::string key = PasswordKey(), iv = PasswordIV();
  // Padding adds 1 to 16 bytes, so the size is (count / 16 + 1) * 16: 15 gives 16, but a full 16
  // gives 32.
  struct Case {
    size_t count, expected;
  } sizes[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {32, 48}};
  const TBytes data(40, 0x41);
  for (const auto& c : sizes) {
    TBytes enc = Encrypt(data.data(), c.count, key, iv);
    EXPECT_EQ(enc.size(), c.expected) << c.count;
    EXPECT_EQ(Decrypt(enc.data(), enc.size(), key, iv), TBytes(data.begin(), data.begin() + long(c.count)));
  }
  TBytes block = B("0123456789abcdef");
  // HashDigestAsString only writes bytes as hex, so this compares the ciphertext itself: 32 bytes,
  // 64 digits.
  EXPECT_EQ(HashDigestAsString(Encrypt(block.data(), block.size(), key, iv)),
            "55DAB403C01F70928F6B2E3E0DC8ECF2B6DF58C0AD2317E4CD00636056FDD7D7");
}

TEST(Crypto, Base64Texts) {
  // Padding, the line of 76 characters and the CR LF before the next one.
  const std::string bytes57(57, 'x'), bytes58(58, 'x');
  // 57 bytes are 19 groups of 3, exactly 76 characters, and a full last line gets no CR LF after
  // it.
  const std::string line76 = Base64Encode(bytes57);
  ASSERT_EQ(line76.size(), 76u);
  const struct {
    std::string bytes, text;
  } forms[] = {{"", ""},           {"f", "Zg=="},          {"fo", "Zm8="},
               {"foo", "Zm9v"},    {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\x80", 3), "AP+A"},
               {bytes57, line76},  {bytes58, line76 + "\r\neA=="}};
  for (const auto& f : forms) {
    EXPECT_EQ(Base64Encode(f.bytes), f.text) << f.text;
    EXPECT_EQ(Base64Decode(f.text), f.bytes) << f.text;
  }
  std::string all;
  for (int k = 0; k < 256; ++k) all.push_back(static_cast<char>(k));
  // 256 divided by 3 leaves 1, so in the second copy each byte value falls on another place in its
  // group of 3.
  EXPECT_EQ(Base64Decode(Base64Encode(all + all)), all + all);
  // Blanks and line breaks anywhere are passed over.
  EXPECT_EQ(Base64Decode(" Zm9v\r\nYm\tE=\n "), "fooba");
  // Refused are incomplete groups, padding too early, too long or followed by data, and characters
  // outside the alphabet. The last text is split into two literals because \x would take the A's
  // as further hex digits.
  for (const char* bad : {"Zm9", "Zm9vY", "Z===", "====", "Zm=v", "Zg==Zm9v", "Zg===", "Zm8=Zg==", "Zm9!", "Zm-v",
                          "Zg=", "Zm9v\x80" "AAA"})
    EXPECT_THROW(Base64Decode(bad), EConvertError) << bad;
  // The explicit length keeps the zero byte as a fourth character, so the group is complete and
  // the byte itself is refused.
  EXPECT_THROW(Base64Decode(std::string("Zm9\0", 4)), EConvertError);
}

TEST(Crypto, WrongKeyOrDamagedDataRaises) {
  CleanSettings clean;
  const std::string key = PasswordKey(), iv = PasswordIV();
  std::string good = CryptPassword("secret");
  // Of valid length, so the failure comes from decrypting, where the padding does not fit. The
  // inputs are fixed, so the outcome does not vary between runs.
  std::string otherKey(32, 'k');
  EXPECT_THROW(Decrypt(good, otherKey, iv), EClientError);
  EXPECT_THROW(DecryptPassword("not base64!"), EConvertError);
  EXPECT_THROW(DecryptPassword("AAAA"), EClientError);  // 3 bytes: no whole block
  TBytes odd(20, 1);
  EXPECT_THROW(Decrypt(odd.data(), odd.size(), key, iv), EClientError);
  EXPECT_THROW(Encrypt(odd.data(), odd.size(), "short", iv), EClientError);
  EXPECT_THROW(Encrypt(odd.data(), odd.size(), key, "short"), EClientError);
}

TEST(Crypto, StreamForm) {
  const std::string key = "another key with thirty-two byte";
  const std::string iv = "Zr7&kM3^wQ9!pX5$";
  TMemoryStream in(std::string("stream data")), out;
  Encrypt(in, key, iv, out);
  EXPECT_EQ(HashDigestAsString(TBytes(out.View().begin(), out.View().end())), "915B42F4D23AAFC3ED4EC162819D1EE6");
  EXPECT_EQ(out.Position(), 16);
  // Long data crosses several 4096-byte steps; the input is read from its position.
  std::string big(10000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  TMemoryStream src(big), enc, dec;
  Encrypt(src, key, iv, enc);
  // 10000 bytes are 625 whole blocks, so a full block of padding follows. Writing leaves enc at
  // its end, hence the rewind before decrypting.
  EXPECT_EQ(enc.Size(), 10016);
  enc.SetPosition(0);
  Decrypt(enc, key, iv, dec);
  EXPECT_EQ(dec.ToString(), big);
  TMemoryStream empty, none;
  // The stream form writes nothing for empty input, while the bytes form above gives a block of
  // 16.
  Encrypt(empty, key, iv, none);
  EXPECT_EQ(none.Size(), 0);
  // Two whole blocks, so the length is acceptable and the decrypting itself has to fail.
  TMemoryStream damaged(std::string(32, 'z')), sink;
  EXPECT_THROW(Decrypt(damaged, key, iv, sink), EClientError);
}

TEST(Crypto, KeyComesFromSettings) {
  CleanSettings clean;
  const std::string defaultText = CryptPassword("secret");
  clean.env.Set("VELMORAN_PASSWORD_KEY", std::string(32, 'e'));
  // The settings are read again at each call, so a changed variable takes effect at once.
  EXPECT_NE(CryptPassword("secret"), defaultText);
  EXPECT_EQ(Decrypt(CryptPassword("secret"), std::string(32, 'e'), "Zr7&kM3^wQ9!pX5$"), "secret");
  clean.env.Set("VELMORAN_PASSWORD_KEY", std::nullopt);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\" + Environment().ApplicationName(), true));
  reg.WriteString("PasswordIV", std::string(16, 'i'));
  EXPECT_EQ(PasswordIV(), std::string(16, 'i'));
  EXPECT_EQ(Decrypt(CryptPassword("secret"), PasswordKey(), std::string(16, 'i')), "secret");
  reg.DeleteValue("PasswordIV");
  EXPECT_EQ(CryptPassword("secret"), defaultText);
}

TEST(Crypto, FileKeyComesFromSettings) {
  CleanSettings clean;
  EXPECT_EQ(FileKey().size(), 32u);
  EXPECT_NE(FileKey(), PasswordKey());
  clean.env.Set("VELMORAN_FILE_KEY", std::string(32, 'f'));
  EXPECT_EQ(FileKey(), std::string(32, 'f'));
  // Removed before the registry value is written, so the next key can come only from the registry.
  clean.env.Set("VELMORAN_FILE_KEY", std::nullopt);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\" + Environment().ApplicationName(), true));
  reg.WriteString("FileKey", std::string(32, 'r'));
  EXPECT_EQ(FileKey(), std::string(32, 'r'));
  reg.DeleteValue("FileKey");
}

TEST(Crypto, LoginTokens) {
  CleanSettings clean;
  std::string user = "unchanged", password = "unchanged";
  std::string token = EncodeLoginToken("anna", "pw");
  EXPECT_TRUE(DecodeLoginToken(token, user, password, 1));
  EXPECT_EQ(user, "anna");
  EXPECT_EQ(password, "pw");
  // The decrypted token has four parts joined by #: a GUID as 32 hex digits, the user, the
  // password and the UTC time with milliseconds.
  EXPECT_TRUE(std::regex_match(DecryptPassword(token),
                               std::regex(R"([0-9A-F]{32}#anna#pw#\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << DecryptPassword(token);

  auto tokenAt = [](TDateTime utc) {
    return CryptPassword(NewGuid() + "#bob#pw2#" + DateToISO8601(utc, true));
  };
  const double minute = 1.0 / 1440.0;
  // The allowed minutes count back from now: 4 old passes a limit of 5, 10 does not. A time ahead
  // gets less room: half a minute passes, 3 are refused though below 5. The offsets keep clear of
  // the limits because time passes between making and checking a token.
  struct Case {
    double offsetMinutes;
    int allowed;
    bool fresh;
  } cases[] = {{-10, 5, false}, {-4, 5, true}, {0.5, 5, true}, {3, 5, false}};
  for (const auto& c : cases) {
    user = password = "unchanged";
    EXPECT_EQ(DecodeLoginToken(tokenAt(NowUTC() + c.offsetMinutes * minute), user, password, c.allowed), c.fresh)
        << c.offsetMinutes;
    // A stale token puts a message in place of the user and leaves the password as it was.
    EXPECT_EQ(user, c.fresh ? "bob" : "bob has a stale token");
    EXPECT_EQ(password, c.fresh ? "pw2" : "unchanged");
  }
  // A token needs exactly four parts, else both outputs stay unchanged. In the last case 8 plus 4
  // Base64 characters are 9 bytes, no whole block.
  struct Bad {
    std::string token;
    const char* why;
  } bad[] = {{CryptPassword("id#u#p"), "three parts"},
             {CryptPassword("id#u#p#x#y"), "five parts"},
             {"garbage", "not base64"},
             {CryptPassword("x").substr(0, 8) + "AAAA", "does not decrypt"}};
  for (const auto& b : bad) {
    user = password = "unchanged";
    EXPECT_FALSE(DecodeLoginToken(b.token, user, password, 5)) << b.why;
    EXPECT_EQ(user, "unchanged") << b.why;
    EXPECT_EQ(password, "unchanged") << b.why;
  }
  user = "unchanged";
  // With four parts the user can be read, so an unreadable time counts as stale and not as a bad
  // token.
  EXPECT_FALSE(DecodeLoginToken(CryptPassword("id#u#p#not a time"), user, password, 5));
  EXPECT_EQ(user, "u has a stale token");
}

TEST(Crypto, Hashes) {
  EXPECT_EQ(GetHashString(B("abc")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_TRUE(GetHashBytes(TBytes{}).empty());
  EXPECT_TRUE(GetHashBytes(B("abc"), 0).empty());
  EXPECT_EQ(HashDigestAsString(GetHashBytes(B("abcdef"), 3)), GetHashString(B("abc")));
  EXPECT_THROW(GetHashBytes(B("abc"), 4), EArgumentOutOfRangeException);
  // Null, an unassigned value, an empty string and an array give no digest. Text is hashed in the
  // form its type holds, so "ab" as varOleStr and as varString differ.
  struct Case {
    Variant value;
    std::string digest;  // empty: no hash
  } cases[] = {
      {Variant::Null(), ""},
      {Variant(), ""},
      {Variant(""), ""},
      {Variant(true), "CA2FD00FA001190744C15C317643AB092E7048CE086A243E2BE9437C898DE1BB"},
      {Variant("ab"), "8FB20EF63CED4145FC2E983FFE597D1DCFF39154C3BF21F0FA9DDE6A0C50FDC9"},
      {Variant::FromString("ab", varOleStr), "8FB20EF63CED4145FC2E983FFE597D1DCFF39154C3BF21F0FA9DDE6A0C50FDC9"},
      {Variant::FromString("ab", varString), "FB8E20FC2E4C3F248C60C39BD652F3C1347298BB977B8B4D5903B85055620603"},
      {Variant(int32_t(42)), "E8A4B2EE7EDE79A3AFB332B5B6CC3D952A65FD8CFFB897F5D18016577C33D7CC"},
      {Variant::FromBytes(std::string("abc")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {VarArrayOf({Variant("a")}), ""},
  };
  for (const auto& c : cases) {
    TBytes d = GetHashBytes(c.value);
    EXPECT_EQ(HashDigestAsString(d), c.digest) << c.value.Type();
  }
  // Sizes in memory: a double is 8 bytes, a small integer 2.
  double v = 1.5;
  EXPECT_EQ(GetHashBytes(Variant(1.5)), GetHashBytes(TBytes(reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 8)));
  // -2 in 16 bits is 0xFFFE, stored low byte first.
  EXPECT_EQ(GetHashBytes(Variant(int16_t(-2))), GetHashBytes(TBytes{0xFE, 0xFF}));
}

// The stream form reads from the current position in steps; it must give the digest of
// the bytes read, also across step boundaries, and no digest for nothing left.
TEST(Crypto, StreamHashes) {
  const std::string big(65536 * 2 + 7, 'x');
  struct Case {
    std::string bytes;
    int64_t start;
    std::string digest;
  } cases[] = {
      {"", 0, ""},
      {"abc", 0, GetHashString(B("abc"))},
      {"abc", 3, ""},
      {"xxabc", 2, GetHashString(B("abc"))},
      {big, 0, GetHashString(TBytes(big.begin(), big.end()))},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    stream.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    // Writing leaves the position at the end, so it is set for each case; at 3 of 3 bytes nothing
    // is left to hash.
    stream.Seek(c.start, TSeekOrigin::Beginning);
    EXPECT_EQ(GetHashString(stream), c.digest) << c.bytes.size() << " bytes from " << c.start;
  }
}
