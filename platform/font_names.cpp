/*
 * Asks fontconfig for the family name of each font it lists and copies the names into strings. The
 * smart pointers free the fontconfig objects in reverse order on every return, the configuration
 * last.
 */
#include "platform/font_names.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace velmoran {

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> names;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return names;
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> configGuard(config, &FcConfigDestroy);
  // An empty pattern sets no condition, so it matches every font; the object set limits the answer
  // to the family property.
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                      &FcObjectSetDestroy);
  if (!pattern || !objects) return names;
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config, pattern.get(), objects.get()),
                                                                &FcFontSetDestroy);
  if (!fonts) return names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // Index 0 takes only the first family name of a font. The text belongs to the pattern, so it
    // is copied.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
      names.emplace_back(reinterpret_cast<const char*>(family));
  }
  // std::unique drops only adjacent duplicates, hence the sort first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace velmoran
