// The languages the system knows, from ICU: each locale as its language tag ("de-CH")
// with its English display name ("German (Switzerland)"), in ICU's order of locales.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmoran {

struct TLocaleName {
  std::string code;
  std::string name;
};

std::vector<TLocaleName> SystemLanguages();

// The Windows locale identifier of a language tag ("de-DE" 1031, "en-US" 1033), from ICU's
// table; 0 for a tag it has none for.
uint32_t LocaleIdOf(const std::string& tag);

}  // namespace velmoran
