/*
 * Turns the run-time type of an object into a short readable class name, falling back to the raw
 * name if demangling fails.
 */
#include "platform/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace velmoran {

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this)); }

std::string TObject::ClassNameOf(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Drop template arguments, then the namespace qualification.
  const auto angle = name.find('<');
  if (angle != std::string::npos) name.erase(angle);
  // Searched after the template arguments are gone, since those may hold "::" too:
  // "velmoran::TList<std::string>" becomes "velmoran::TList", then "TList".
  const auto colon = name.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace velmoran
