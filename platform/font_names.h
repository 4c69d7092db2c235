// The family names of the fonts installed on the machine, from fontconfig: sorted, each
// once. Empty when fontconfig cannot be initialised.
//
// Threads: any; each call asks fontconfig afresh.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

std::vector<std::string> InstalledFontFamilies();

}  // namespace velmoran
