/*
 * Builds a class's property table from its ancestor's entries and its own, and finds entries by
 * name with a linear search.
 */
#include "common/serialization/published_properties.h"

namespace velmoran {

TPropertyTable::TPropertyTable(const TPropertyTable* parent, std::initializer_list<TPropInfo> own)
    : TPropertyTable(parent, std::vector<TPropInfo>(own)) {}

TPropertyTable::TPropertyTable(const TPropertyTable* parent, std::vector<TPropInfo> own) {
  if (parent) fProps = parent->fProps;
  fProps.reserve(fProps.size() + own.size());
  for (auto& p : own) {
    // Also finds names added earlier in this loop. With inherited x, y and own Y, z the result is
    // x, Y, z.
    const int32_t at = IndexOf(p.Name);
    if (at >= 0)
      fProps[static_cast<size_t>(at)] = std::move(p);  // a redeclaration keeps its place
    else
      fProps.push_back(std::move(p));
  }
}

int32_t TPropertyTable::Search(std::string_view name) const noexcept {
  const size_t n = fProps.size();
  for (size_t i = 0; i < n; ++i)
    if (AsciiSameText(fProps[i].Name, name)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace velmoran
