// Cryptographic helpers over OpenSSL's EVP interface: AES-256-CBC (PKCS #7 padding) and
// SHA-256, the Base64 text forms, password encryption and login tokens.
//
// Keys and initialisation vectors are byte texts: a key must hold at least 32 bytes (the
// first 32 are used), an IV at least 16; shorter ones raise. Every EVP result is checked:
// a wrong key or damaged data raises EClientError (class "Crypto") instead of returning
// garbage. Each call has its own cipher or digest context, so any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"
#include "platform/stream.h"

namespace velmoran {

using TBytes = std::vector<uint8_t>;

// Standard Base64 with "=" padding in lines of at most 76 characters separated by CR LF.
std::string Base64Encode(std::string_view bytes);
// Ignores line breaks and blanks; anything else that is not Base64 raises EConvertError.
std::string Base64Decode(std::string_view text);

TBytes Encrypt(const uint8_t* data, size_t count, std::string_view key, std::string_view iv);
TBytes Decrypt(const uint8_t* data, size_t count, std::string_view key, std::string_view iv);
// Base64 of the ciphertext of the text's UTF-8 bytes, and back.
std::string Encrypt(const std::string& text, std::string_view key, std::string_view iv);
std::string Decrypt(const std::string& base64, std::string_view key, std::string_view iv);
// The input from its current position through the cipher into the output (4096-byte
// steps); nothing happens when the input is empty. The output's position is not reset.
void Encrypt(TStream& input, std::string_view key, std::string_view iv, TStream& output);
void Decrypt(TStream& input, std::string_view key, std::string_view iv, TStream& output);

// The password key and IV: settings "PasswordKey" / "PasswordIV" (see
// common/setting_defaults.h).
std::string PasswordKey();
std::string PasswordIV();
// The key of enciphered files: setting "FileKey" (used with PasswordIV).
std::string FileKey();
std::string CryptPassword(const std::string& password);
std::string DecryptPassword(const std::string& base64);

// CryptPassword of "<new id>#<user>#<password>#<UTC time yyyy-mm-ddThh:nn:ss.zzzZ>".
std::string EncodeLoginToken(const std::string& user, const std::string& password);
// True with user and password filled when the token's time lies between now minus
// `minutes` and now plus 1 minute. A stale token gives false with user set to
// "<user> has a stale token"; a token that does not decrypt to four "#"-separated parts
// gives false and leaves both unchanged.
bool DecodeLoginToken(const std::string& token, std::string& user, std::string& password, int minutes);

// SHA-256 of the first `count` bytes (-1: all); empty for no bytes.
TBytes GetHashBytes(const TBytes& bytes, int64_t count = -1);
// SHA-256 of a value's own bytes: numbers, dates, booleans (2 bytes, -1 / 0) and errors
// little-endian in their size; texts of codes 8 and 258 as UTF-16LE, of code 256 as
// their bytes; fixed-size arrays their element data. Empty for null, empty, empty texts,
// objects, text and variant arrays.
TBytes GetHashBytes(const Variant& value);
std::string HashDigestAsString(const TBytes& digest);
std::string GetHashString(const TBytes& bytes);
// GetHashString of the stream's bytes from its current position to its end, read in steps
// (empty when no bytes are left).
std::string GetHashString(TStream& stream);

}  // namespace velmoran
