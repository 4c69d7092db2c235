// The type names under which the text forms (JSON and XML) write typed variant values
// ("int", "string", "uint32", ...), and the one error every form raises for a variant
// type it cannot carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmoran {

// Raises ESerializationError "Serialization: Unsupported variant type".
[[noreturn]] void UnsupportedVariant();

// The name of a scalar variant type; raises for a type without one.
const char* VariantTypeName(uint16_t type);

// The type code of a name; raises for an unknown name.
uint16_t VariantTypeFromName(std::string_view name);

}  // namespace velmoran
