// The request table: inside the program a request is named by a small integer id, on the
// wire by its path (the "request" key of a request frame). TRequestMappings keeps the table
// it is given (RequestTable() in communication/request_table.h, handed over once when the
// communication session starts) and looks up both directions. Paths compare exactly
// (case-sensitive); no id and no path may occur twice. A row also says whether its request
// is safe to send again after a reconnect, which the retry rule of posting reads.
//
// Threads: the table is written by InitMappings/ClearMappings and otherwise only read; a
// shared mutex guards it, so requests of several threads may look up at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/enum_type_info.h"

namespace velmoran {

enum TRequestMappingOption { rmoDecodeBodyToParams };
using TRequestMappingOptions = TSet<TRequestMappingOption>;

struct TRequestMapping {
  int32_t ID = 0;
  std::string Name;  // the path
  TRequestMappingOptions Options;
  // Sending the request once more cannot apply anything twice.
  bool SafeToSendAgain = false;

  static TRequestMapping Create(int32_t id, std::string path, TRequestMappingOptions options,
                                bool safeToSendAgain = false) {
    return TRequestMapping{id, std::move(path), options, safeToSendAgain};
  }
};

class TRequestMappings {
public:
  // Keeps the table and builds the lookups in table order. A repeated id or path raises
  // EListError "Duplicates not allowed" and leaves the table as it was.
  static void InitMappings(const std::vector<TRequestMapping>& mappings);
  static void ClearMappings();

  // The path of a request id; raises Exception "Unrecoginzed TSocketRequest.Request" for
  // an id the table does not hold.
  static std::string PathOf(int32_t id);
  // The id of a path; -1 when the table does not hold it.
  static int32_t IdOf(const std::string& path);
  // The whole row; false when the table does not hold it.
  static bool Find(int32_t id, TRequestMapping& mapping);
  static bool Find(const std::string& path, TRequestMapping& mapping);
  // Whether the row of the id is marked safe to send again; false for an id the table
  // does not hold.
  static bool SafeToSendAgain(int32_t id);
};

}  // namespace velmoran
