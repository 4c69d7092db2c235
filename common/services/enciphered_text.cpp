#include "common/services/enciphered_text.h"

#include "common/base/base_error.h"
#include "common/services/crypto.h"
#include "common/services/text_file_reader.h"
#include "platform/exception.h"

namespace velmoran {

std::string EncipherText(const std::string& text, std::string_view marker) {
  return std::string(marker) + Encrypt(text, FileKey(), PasswordIV());
}

std::string DecipherText(const std::string& content, std::string_view marker, const std::string& source,
                         const std::string& what) {
  if (!content.starts_with(marker)) return content;
  try {
    // Well-formed UTF-8 whatever the key made of the bytes.
    return WellFormedUtf8Text(Decrypt(content.substr(marker.size()), FileKey(), PasswordIV()));
  } catch (const Exception& e) {
    throw EClientError("Crypto", "DecipherText", -1, esError,
                       "The " + what + " \"" + source + "\" cannot be deciphered: " + e.Message());
  }
}

}  // namespace velmoran
