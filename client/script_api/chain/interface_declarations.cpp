/*
 * Produces the interface text of one class, either generated from the members its template holds
 * at the time of the call or assembled from lines the caller spells out.
 */
#include "client/script_api/chain/interface_declarations.h"

#include "client/binding/templates/class_template.h"

namespace velmoran {

std::string GeneratedInterface(const TClassTemplate& tmpl, const std::vector<std::string>& exclude,
                               const std::vector<std::string>& additional, const std::vector<std::string>& omit,
                               bool includeReadOnly) {
  return tmpl.GenerateInterfaceDeclaration(exclude, additional, omit, includeReadOnly, false, true) + "\r\n";
}

std::string PlainGeneratedInterface(const TClassTemplate& tmpl) { return GeneratedInterface(tmpl, {}, {}, {}, false); }

// An empty list still yields the closing brace, so the header line has to be the first one passed.
std::string FixedInterface(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text + "}\r\n\r\n";
}

}  // namespace velmoran
