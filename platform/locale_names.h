// The languages the system knows, from ICU: each locale as its language tag ("de-CH")
// with its English display name ("German (Switzerland)"), in ICU's order of locales.
//
// Threads: any.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

struct TLocaleName {
  std::string code;
  std::string name;
};

std::vector<TLocaleName> SystemLanguages();

}  // namespace velmoran
