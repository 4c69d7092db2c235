/*
 * Accepts an empty text without parsing it and turns any reason the JSON check gives into an
 * exception.
 */
#include "programs/velmoran_command/command_arguments.h"

#include "platform/exception.h"
#include "programs/velmoran_command/json_check.h"

namespace velmoran {

void CheckCommandArguments(const std::string& args) {
  if (args.empty()) return;
  if (const std::string why = JsonTextError(args); !why.empty())
    throw Exception("The command's arguments are no JSON: " + why);
}

}  // namespace velmoran
