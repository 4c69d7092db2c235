// TStrings / TStringList: an ordered list of texts (lines). The serializer writes a
// string-list property as a block holding one text element per line (item0, item1, ...).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/persistent.h"

namespace velmoran {

class TStrings : public TPersistent {
public:
  int32_t Count() const noexcept { return static_cast<int32_t>(fLines.size()); }
  // The line at index; EListError "List index out of bounds (<index>)" outside.
  const std::string& Get(int32_t index) const;
  void Put(int32_t index, std::string line);
  int32_t Add(std::string line);
  void Insert(int32_t index, std::string line);
  void Delete(int32_t index);
  void Clear() noexcept { fLines.clear(); }
  void SetCapacity(int32_t capacity);
  // Position of the first line equal to text (exact), or -1.
  int32_t IndexOf(const std::string& text) const noexcept;
  const std::vector<std::string>& Lines() const noexcept { return fLines; }

  // Copies the lines of another string list.
  void Assign(TPersistent* source) override;

private:
  void CheckIndex(int32_t index, bool allowEnd) const;
  std::vector<std::string> fLines;
};

class TStringList : public TStrings {};

}  // namespace velmoran
