// A hosting program's command arguments: none, or one JSON value by the rule of the -in
// check; anything else is refused with the reader's reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/exception.h"
#include "programs/velmoran_command/command_arguments.h"
#include "programs/velmoran_command/json_check.h"

namespace velmoran {
namespace {

std::string Refusal(const std::string& args) {
  try {
    CheckCommandArguments(args);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(CommandArguments, OnlyNoneOrOneJsonValueIsTaken) {
  const std::string kNoJson = "The command's arguments are no JSON: ";
  struct TCase {
    std::string args, refusal;
  } cases[] = {
      {"", ""},
      {"{}", ""},
      {R"({"count":2,"values":[1,2]})", ""},
      {std::string(512, '[') + std::string(512, ']'), ""},
      {"{not json", kNoJson + "Missing a name for object member. (at offset 1)"},
      {std::string(120000, '['), kNoJson + "The values nest deeper than 512 levels. (at offset 512)"},
      {"{\"a\":1} x", kNoJson + "The document root must not be followed by other values. (at offset 8)"},
      {" \r\n", kNoJson + "The text is empty."},
      {std::string("{\"a\":\"x\0y\"}", 11), kNoJson + "The text holds a NUL character. (at offset 7)"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Refusal(c.args), c.refusal) << c.args.substr(0, 40);
    // The same rule as the -in file's check.
    if (!c.args.empty()) EXPECT_EQ(IsJsonText(c.args), c.refusal.empty()) << c.args.substr(0, 40);
  }
}

}  // namespace
}  // namespace velmoran
