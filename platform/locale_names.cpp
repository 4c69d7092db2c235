/*
 * Both directions go through ICU's locale names: the list turns each into a tag and an English
 * name, the lookup parses a tag back before asking for its number. A locale that fails either step
 * is skipped; a failed parse gives 0.
 */
#include "platform/locale_names.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace velmoran {

namespace {

std::string Utf8Of(const UChar* text, int32_t length) {
  // A UTF-16 unit needs at most 3 UTF-8 bytes, a surrogate pair 4 for its two; 2 units get 7
  // bytes, terminator included.
  std::string out(static_cast<size_t>(length) * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, text, length, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace

std::vector<TLocaleName> SystemLanguages() {
  std::vector<TLocaleName> languages;
  const int32_t count = uloc_countAvailable();
  languages.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    const char* locale = uloc_getAvailable(i);
    if (!locale) continue;
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(locale, tag, sizeof tag, false, &status);
    // The warning is no failure to U_FAILURE, yet leaves the tag without its terminating null.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) continue;
    UChar name[256] = {};
    status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(locale, "en", name, 256, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) continue;
    // A failed UTF-8 conversion still adds the entry, its name empty.
    languages.push_back({tag, Utf8Of(name, length)});
  }
  return languages;
}

uint32_t LocaleIdOf(const std::string& tag) {
  if (tag.empty()) return 0;
  char locale[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t parsed = 0;
  uloc_forLanguageTag(tag.c_str(), locale, sizeof locale, &parsed, &status);
  // ICU may accept just a leading part of the tag; the length comparison rejects that.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || parsed != static_cast<int32_t>(tag.size()))
    return 0;
  return uloc_getLCID(locale);
}

}  // namespace velmoran
