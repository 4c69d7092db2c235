// libFuzzer target: any text given as Base64 or as a login token must decode or be
// refused (EConvertError, or false for a token), never crash. What decodes encodes back
// to the same bytes, and a token made for a user and password gives them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/base/base_error.h"
#include "common/services/crypto.h"
#include "common/services/setting_defaults.h"

using namespace velmoran;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keys of this test alone, so that no user's settings are read on every input.
  setenv(kPasswordKeySetting.Environment, "fuzz-key-0123456789abcdefghijklmnopq", 1);
  setenv(kPasswordIVSetting.Environment, "fuzz-iv-01234567", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string bytes = Base64Decode(text);
    if (Base64Decode(Base64Encode(bytes)) != bytes) __builtin_trap();
  } catch (const EConvertError&) {
  }
  std::string user = "unchanged", password = "unchanged";
  DecodeLoginToken(text, user, password, 5);
  // The input split at its first NUL byte as user and password of a new token.
  const size_t cut = text.find('\0');
  const std::string name = text.substr(0, cut);
  const std::string secret = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  if (name.find('#') == std::string::npos && secret.find('#') == std::string::npos) {
    user.clear();
    password.clear();
    if (!DecodeLoginToken(EncodeLoginToken(name, secret), user, password, 5) || user != name || password != secret)
      __builtin_trap();
  }
  return 0;
}
