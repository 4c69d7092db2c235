/*
 * Turns texts into a marker plus Base64 cipher text and back, using the cipher of crypto.cpp. Both
 * directions take key and IV from FileCipher, so content stays readable only while those settings
 * are unchanged.
 */
#include "common/services/enciphered_text.h"

#include <vector>

#include "common/base/base_error.h"
#include "common/services/crypto.h"
#include "common/services/setting_defaults.h"
#include "common/services/text_file_reader.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// FileKey() and PasswordIV() with one look at the settings.
struct TFileCipher {
  std::string key, iv;
};
TFileCipher FileCipher() {
  // The values are used by position: key first, IV second.
  std::vector<std::string> values = ReadBuiltInSettings({&kFileKeySetting, &kPasswordIVSetting});
  return {std::move(values[0]), std::move(values[1])};
}

}  // namespace

std::string EncipherText(const std::string& text, std::string_view marker) {
  const TFileCipher cipher = FileCipher();
  return std::string(marker) + Encrypt(text, cipher.key, cipher.iv);
}

std::string DecipherText(const std::string& content, std::string_view marker, const std::string& source,
                         const std::string& what) {
  // The marker alone decides, so callers must pass the one used for enciphering.
  if (!content.starts_with(marker)) return content;
  try {
    // Well-formed UTF-8 whatever the key made of the bytes.
    const TFileCipher cipher = FileCipher();
    return WellFormedUtf8Text(Decrypt(content.substr(marker.size()), cipher.key, cipher.iv));
  } catch (const Exception& e) {
    // Wraps failures of the settings, Base64 and cipher alike, adding where the content came from.
    throw EClientError("Crypto", "DecipherText", -1, esError,
                       "The " + what + " \"" + source + "\" cannot be deciphered: " + e.Message());
  }
}

}  // namespace velmoran
