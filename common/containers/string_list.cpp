/*
 * Implements the line list over one vector, where every access by index passes CheckIndex first,
 * so a bad index raises EListError before any line changes.
 */
#include "common/containers/string_list.h"

namespace velmoran {

void TStrings::CheckIndex(int32_t index, bool allowEnd) const {
  // With three lines, Insert may use 0 to 3 (3 appends), the others 0 to 2; on an empty list the
  // latter limit is -1, so every index fails.
  const int32_t limit = allowEnd ? Count() : Count() - 1;
  if (index < 0 || index > limit)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStrings::Get(int32_t index) const {
  CheckIndex(index, false);
  return fLines[static_cast<size_t>(index)];
}

void TStrings::Put(int32_t index, std::string line) {
  CheckIndex(index, false);
  fLines[static_cast<size_t>(index)] = std::move(line);
}

int32_t TStrings::Add(std::string line) {
  fLines.push_back(std::move(line));
  return Count() - 1;
}

void TStrings::Insert(int32_t index, std::string line) {
  CheckIndex(index, true);
  fLines.insert(fLines.begin() + index, std::move(line));
}

void TStrings::Delete(int32_t index) {
  CheckIndex(index, false);
  fLines.erase(fLines.begin() + index);
}

void TStrings::SetCapacity(int32_t capacity) {
  // Never shrinks; a negative capacity stops here, before the unsigned cast could make it huge.
  if (capacity > Count()) fLines.reserve(static_cast<size_t>(capacity));
}

int32_t TStrings::IndexOf(const std::string& text) const noexcept {
  for (size_t i = 0; i < fLines.size(); ++i)
    if (fLines[i] == text) return static_cast<int32_t>(i);
  return -1;
}

void TStrings::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStrings*>(source)) {
    if (other != this) fLines = other->fLines;
    return;
  }
  // Reached for null too, since dynamic_cast then yields null.
  TPersistent::Assign(source);
}

}  // namespace velmoran
