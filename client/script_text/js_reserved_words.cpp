/*
 * Looks a name up in a fixed table of words that strict script code cannot bind; it keeps no state
 * and allocates nothing.
 */
#include "client/script_text/js_reserved_words.h"

#include <algorithm>
#include <iterator>

namespace velmoran {

bool IsReservedScriptWord(std::string_view name) noexcept {
  static constexpr std::string_view kWords[] = {
      "arguments", "await",      "break",   "case",      "catch",     "class",    "const",   "continue",
      "debugger",  "default",    "delete",  "do",        "else",      "enum",     "eval",    "export",
      "extends",   "false",      "finally", "for",       "function",  "if",       "implements", "import",
      "in",        "instanceof", "interface", "let",     "new",       "null",     "package", "private",
      "protected", "public",     "return",  "static",    "super",     "switch",   "this",    "throw",
      "true",      "try",        "typeof",  "var",       "void",      "while",    "with",    "yield",
  };
  // The search runs through the table from its start, so the order of the words does not matter.
  // The comparison is exact: "class" is found, "Class" is not.
  return std::find(std::begin(kWords), std::end(kWords), name) != std::end(kWords);
}

}  // namespace velmoran
