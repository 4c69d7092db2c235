/*
 * Runs bytes through AES-256-CBC, converts them to and from Base64 and hashes them with SHA-256.
 * The block and text forms of Encrypt and Decrypt end in Run, the stream forms in RunStream, and
 * the flag they pass picks the direction. Passwords and login tokens go through the text forms
 * with the key and IV from the settings, so a token can be read only while those settings are the
 * ones it was made with. The hash functions hand back an empty result for empty input. No state is
 * kept between calls.
 */
#include "common/services/crypto.h"

#include <openssl/evp.h>

#include <memory>

#include "common/base/base_error.h"
#include "common/base/date_time.h"
#include "common/services/guid.h"
#include "common/services/setting_defaults.h"
#include "common/base/string_helpers.h"

namespace velmoran {

namespace {

// A whole number of 16-byte cipher blocks (4096 = 256 * 16), so a full step of encryption leaves
// no part of a block waiting in the context.
constexpr int kStreamStep = 4096;

// Being [[noreturn]], it can end a failed check as a bare statement: the code behind the check may
// rely on the condition.
[[noreturn]] void CryptoError(const char* method, const std::string& text) {
  throw EClientError("Crypto", method, 0, esError, text);
}

// Owns the context, so that it is freed on every way out, the raising ones included. Do not copy
// it: both copies would free the same context. The free function accepts null, which covers a
// failed allocation.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// OpenSSL receives bare pointers and reads 32 and 16 bytes from them whatever the texts hold, so
// the lengths must be tested before the cipher is initialised.
void CheckKey(std::string_view key, std::string_view iv, const char* method) {
  if (key.size() < 32) CryptoError(method, "The key must hold at least 32 bytes");
  if (iv.size() < 16) CryptoError(method, "The initialisation vector must hold at least 16 bytes");
}

// One cipher run over a block of bytes.
TBytes Run(bool encrypt, const uint8_t* data, size_t count, std::string_view key, std::string_view iv) {
  const char* method = encrypt ? "Encrypt" : "Decrypt";
  CheckKey(key, iv, method);
  // EVP takes and reports lengths as int. The margin of 32 keeps the output, which padding makes
  // up to 16 bytes longer, within that range too.
  if (count > static_cast<size_t>(INT32_MAX - 32)) CryptoError(method, "The data is too large");
  CipherCtx c;
  if (!c.ctx) CryptoError(method, "No cipher context");
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  auto v = reinterpret_cast<const unsigned char*>(iv.data());
  int ok = encrypt ? EVP_EncryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k, v)
                   : EVP_DecryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k, v);
  if (ok != 1) CryptoError(method, "The cipher could not be initialised");
  // Padding always adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. The spare 32 bytes
  // cover this in both directions.
  TBytes out(count + 32);
  int len1 = 0, len2 = 0;
  ok = encrypt ? EVP_EncryptUpdate(c.ctx, out.data(), &len1, data, static_cast<int>(count))
               : EVP_DecryptUpdate(c.ctx, out.data(), &len1, data, static_cast<int>(count));
  if (ok != 1) CryptoError(method, encrypt ? "Encryption failed" : "Decryption failed: wrong key or damaged data");
  // Writes the last block right behind the len1 bytes that the update produced. When decrypting,
  // this is the step that tests the padding; empty input has no last block and so raises, while
  // encrypting nothing gives one block of 16 bytes.
  ok = encrypt ? EVP_EncryptFinal_ex(c.ctx, out.data() + len1, &len2)
               : EVP_DecryptFinal_ex(c.ctx, out.data() + len1, &len2);
  if (ok != 1) CryptoError(method, encrypt ? "Encryption failed" : "Decryption failed: wrong key or damaged data");
  out.resize(static_cast<size_t>(len1 + len2));
  return out;
}

void RunStream(bool encrypt, TStream& input, std::string_view key, std::string_view iv, TStream& output) {
  const char* method = encrypt ? "Encrypt" : "Decrypt";
  // Comes before the key check, so an empty stream raises nothing even with a short key. It also
  // writes nothing, whereas Run turns empty data into a padding block.
  if (input.Size() <= 0) return;
  CheckKey(key, iv, method);
  CipherCtx c;
  if (!c.ctx) CryptoError(method, "No cipher context");
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  auto v = reinterpret_cast<const unsigned char*>(iv.data());
  if ((encrypt ? EVP_EncryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k, v)
               : EVP_DecryptInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, k, v)) != 1)
    CryptoError(method, "The cipher could not be initialised");
  // The output needs one block more than the input because an update can also release a block held
  // back earlier. Decrypting holds back the latest block, as it may be the padded one: the first
  // full step yields 4080 bytes, the next 4096.
  std::vector<uint8_t> in(kStreamStep), out(kStreamStep + EVP_MAX_BLOCK_LENGTH);
  for (;;) {
    int64_t n = input.Read(in.data(), kStreamStep);
    if (n > 0) {
      int len = 0;
      int ok = encrypt ? EVP_EncryptUpdate(c.ctx, out.data(), &len, in.data(), static_cast<int>(n))
                       : EVP_DecryptUpdate(c.ctx, out.data(), &len, in.data(), static_cast<int>(n));
      if (ok != 1) CryptoError(method, "Decryption failed: wrong key or damaged data");
      // Output is written as it is produced. When a later step or the padding test raises, the
      // earlier steps are already in the output, so a caller must not take its content as complete
      // after an exception.
      output.WriteBuffer(out.data(), len);
    }
    if (n < kStreamStep) break;
  }
  int len = 0;
  if ((encrypt ? EVP_EncryptFinal_ex(c.ctx, out.data(), &len) : EVP_DecryptFinal_ex(c.ctx, out.data(), &len)) != 1)
    CryptoError(method, encrypt ? "Encryption failed" : "Decryption failed: wrong key or damaged data");
  output.WriteBuffer(out.data(), len);
}

// A digit's value is its position here. TBase64Digits inverts this same text, which keeps both
// directions in agreement.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Written in place into a text of its final size: 4 characters for every 3 bytes begun,
  // CR LF after every 76 characters but the last.
  constexpr size_t kLine = 76;
  // With 57 bytes this gives 76 characters and no line break; with 58 bytes it gives 80 characters
  // and one break, 82 in all. put4 writes without a bounds check, so both formulas must match what
  // it writes.
  const size_t chars = (bytes.size() + 2) / 3 * 4;
  std::string out(chars + (chars ? (chars - 1) / kLine * 2 : 0), '\0');
  char* to = out.data();
  size_t lineLen = 0;
  const auto put4 = [&](uint32_t v, int pad) {
    // The break is written before a group that needs a new line, never after a full one, so the
    // text does not end in CR LF. The equality test suffices because 76 is a multiple of 4.
    if (lineLen == kLine) {
      *to++ = '\r';
      *to++ = '\n';
      lineLen = 0;
    }
    to[0] = kB64[v >> 18];
    to[1] = kB64[(v >> 12) & 63];
    to[2] = pad > 1 ? '=' : kB64[(v >> 6) & 63];
    to[3] = pad > 0 ? '=' : kB64[v & 63];
    to += 4;
    lineLen += 4;
  };
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) put4((uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2], 0);
  const size_t rest = bytes.size() - i;
  // One byte left gives two "=", two bytes give one. The single byte 0x41 becomes 0x410000, whose
  // first two digits are 16 and 16: "QQ==".
  if (rest) put4((uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0), rest == 2 ? 1 : 2);
  return out;
}

namespace {

// What a character is to Base64Decode: a digit's value (0 to 63), or one of these.
constexpr uint8_t kB64Skip = 64, kB64Pad = 65, kB64Bad = 66;

struct TBase64Digits {
  uint8_t of[256];
  constexpr TBase64Digits() : of{} {
    // Must come first: the later loops overwrite only the characters that are accepted.
    for (auto& d : of) d = kB64Bad;
    for (uint8_t k = 0; k < 64; ++k) of[static_cast<uint8_t>(kB64[k])] = k;
    for (const char c : {'\r', '\n', ' ', '\t'}) of[static_cast<uint8_t>(c)] = kB64Skip;
    of[static_cast<uint8_t>('=')] = kB64Pad;
  }
};
constexpr TBase64Digits kB64Digits;

}  // namespace

std::string Base64Decode(std::string_view text) {
  // One pass over the text: blanks and line breaks are passed over; the digits are taken in
  // groups of four, of which only the last may end in one or two "=".
  auto bad = [] { throw EConvertError("The text is not valid Base64"); };
  // An upper bound, since four characters yield at most three bytes. The writes through `to` rely
  // on it, and the surplus is cut off at the end.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* to = out.data();
  uint32_t v = 0;
  int have = 0, pad = 0;  // digits and "=" of the group begun
  bool ended = false;     // a group with "=" is complete: nothing but blanks may follow
  for (const char c : text) {
    const uint8_t d = kB64Digits.of[static_cast<uint8_t>(c)];
    if (d < 64) {
      if (pad || ended) bad();
      v = (v << 6) | d;
      if (++have == 4) {
        to[0] = static_cast<char>(v >> 16);
        to[1] = static_cast<char>((v >> 8) & 0xFF);
        to[2] = static_cast<char>(v & 0xFF);
        to += 3;
        v = 0;
        have = 0;
      }
    } else if (d == kB64Pad) {
      // A "=" needs at least two digits before it in its group, as one digit carries only 6 bits
      // and cannot make a byte.
      if (ended || have + pad < 2) bad();
      // Padding shifts like a zero digit, so the bytes sit where a full group has them: "QQ=="
      // gives 1040, then 0x410000, and the top byte is 0x41.
      v <<= 6;
      if (have + ++pad == 4) {
        *to++ = static_cast<char>(v >> 16);
        if (pad < 2) *to++ = static_cast<char>((v >> 8) & 0xFF);
        ended = true;
      }
    } else if (d != kB64Skip) {
      bad();
    }
  }
  // After a padded group the counts stay at 4, hence the test of `ended`. A group left open, such
  // as "QQ" without its "=", is refused.
  if (have + pad != 0 && !ended) bad();
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

TBytes Encrypt(const uint8_t* data, size_t count, std::string_view key, std::string_view iv) {
  return Run(true, data, count, key, iv);
}

TBytes Decrypt(const uint8_t* data, size_t count, std::string_view key, std::string_view iv) {
  return Run(false, data, count, key, iv);
}

std::string Encrypt(const std::string& text, std::string_view key, std::string_view iv) {
  TBytes c = Run(true, reinterpret_cast<const uint8_t*>(text.data()), text.size(), key, iv);
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(c.data()), c.size()));
}

// Text that is not Base64 raises EConvertError before the cipher is reached; a failure of the
// cipher raises EClientError.
std::string Decrypt(const std::string& base64, std::string_view key, std::string_view iv) {
  std::string c = Base64Decode(base64);
  TBytes p = Run(false, reinterpret_cast<const uint8_t*>(c.data()), c.size(), key, iv);
  return std::string(p.begin(), p.end());
}

void Encrypt(TStream& input, std::string_view key, std::string_view iv, TStream& output) {
  RunStream(true, input, key, iv, output);
}

void Decrypt(TStream& input, std::string_view key, std::string_view iv, TStream& output) {
  RunStream(false, input, key, iv, output);
}

std::string PasswordKey() { return ReadBuiltInSetting(kPasswordKeySetting); }
std::string PasswordIV() { return ReadBuiltInSetting(kPasswordIVSetting); }
std::string FileKey() { return ReadBuiltInSetting(kFileKeySetting); }

std::string CryptPassword(const std::string& password) { return Encrypt(password, PasswordKey(), PasswordIV()); }
std::string DecryptPassword(const std::string& base64) { return Decrypt(base64, PasswordKey(), PasswordIV()); }

// The new id in front makes two tokens for the same user and password differ, and CBC chaining
// carries the difference into the blocks that follow. DecodeLoginToken relies on the order of
// these four parts.
std::string EncodeLoginToken(const std::string& user, const std::string& password) {
  return CryptPassword(NewGuid() + "#" + user + "#" + password + "#" + DateToISO8601(NowUTC()));
}

bool DecodeLoginToken(const std::string& token, std::string& user, std::string& password, int minutes) {
  std::string plain;
  try {
    plain = DecryptPassword(token);
  } catch (const std::exception&) {
    return false;  // not a token of ours
  }
  std::vector<std::string> parts = SplitString(plain, '#');
  if (parts.size() != 4) return false;
  TDateTime at = 0;
  bool fresh = false;
  if (TryISO8601ToDate(parts[3], at, true)) {
    TDateTime now = NowUTC();
    // Times count in days, so a minute is 1/1440. With `minutes` at 30 the token may be up to
    // 30/1440 of a day old. A time that cannot be parsed leaves `fresh` false and counts as stale.
    const double minute = 1.0 / 1440.0;
    fresh = at >= now - minutes * minute && at <= now + minute;
  }
  user = parts[1];
  if (!fresh) {
    user += " has a stale token";
    return false;
  }
  password = parts[2];
  return true;
}

static TBytes Sha256(std::string_view bytes) {
  // Empty input gives an empty result, not the digest that SHA-256 defines for no bytes.
  // GetHashString for streams keeps the same rule through `any`.
  if (bytes.empty()) return {};
  const EVP_MD* md = EVP_sha256();
  VELMORAN_ASSERT(md != nullptr, "SHA256 is missing.");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  TBytes digest(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1)
    CryptoError("GetHashBytes", "SHA-256 failed");
  digest.resize(len);
  return digest;
}

TBytes GetHashBytes(const TBytes& bytes, int64_t count) {
  // Only -1 stands for all bytes; other negative counts and 0 give an empty result, and a count
  // beyond the data raises.
  if (count == -1) count = static_cast<int64_t>(bytes.size());
  if (count <= 0) return {};
  if (count > static_cast<int64_t>(bytes.size()))
    throw EArgumentOutOfRangeException("GetHashBytes: count " + std::to_string(count) + " exceeds the " +
                                       std::to_string(bytes.size()) + " bytes given");
  return Sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(count)));
}

TBytes GetHashBytes(const Variant& value) {
  uint16_t type = value.Type();
  if (value.IsArray()) {
    if (type == (varArray | varByte)) return Sha256(value.Bytes());
    // Elements without a fixed size have no bytes of their own to hash.
    if (VarTypeElementSize(value.ElementType()) <= 0) return {};
    return Sha256(value.ArrayData());
  }
  switch (type) {
    case varOleStr:
    case varUString: {
      std::u16string u = Utf8ToUtf16(value.AsString());
      std::string bytes;
      bytes.reserve(u.size() * 2);
      // Splitting each unit by hand puts the low byte first on any host: "A" becomes 41 00.
      for (char16_t c : u) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
      return Sha256(bytes);
    }
    case varString:
      return Sha256(value.AsString());
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varError: case varBoolean: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varUInt64: {
      Variant one = Variant::CreateArray(type, 1);
      if (type == varError) {
        int32_t code = value.ErrorCode();
        return Sha256(std::string_view(reinterpret_cast<const char*>(&code), 4));  // little-endian host
      }
      // Storing the number in an array of one element exposes its raw bytes, in the size of its
      // type.
      one.SetElement(0, value);
      return Sha256(one.ArrayData());
    }
    default:
      return {};
  }
}

std::string HashDigestAsString(const TBytes& digest) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(digest.size() * 2);
  for (uint8_t b : digest) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string GetHashString(const TBytes& bytes) { return HashDigestAsString(GetHashBytes(bytes)); }

std::string GetHashString(TStream& stream) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) CryptoError("GetHashString", "SHA-256 failed");
  std::vector<uint8_t> buffer(65536);
  bool any = false;
  int64_t n = 0;
  // Feeding the digest piece by piece gives the same result as hashing all bytes at once, so the
  // size of each read does not matter.
  while ((n = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0) {
    any = true;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1)
      CryptoError("GetHashString", "SHA-256 failed");
  }
  if (!any) return {};
  TBytes digest(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1) CryptoError("GetHashString", "SHA-256 failed");
  digest.resize(len);
  return HashDigestAsString(digest);
}

}  // namespace velmoran
