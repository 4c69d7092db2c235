/*
 * Maps variant type codes to the type names stored in text documents and back, through a switch in
 * one direction and a linear search of a static table in the other. Both end in the same error
 * when nothing matches. The two maps are not mirror images: the table accepts more names than the
 * switch gives out.
 */
#include "common/serialization/variant_type_names.h"

#include <utility>

#include "common/serialization/serialization_context.h"
#include "common/base/variant.h"

namespace velmoran {

void UnsupportedVariant() { throw ESerializationError("Serialization: Unsupported variant type"); }

const char* VariantTypeName(uint16_t type) {
  switch (type) {
    case varEmpty: return "empty";
    case varNull: return "null";
    case varSmallint: return "small";
    case varInteger: return "int";
    case varSingle: return "single";
    case varDouble: return "double";
    case varCurrency: return "currency";
    case varDate: return "date";
    // Three string codes share one name, so the kind of string is lost in the text: varOleStr is
    // written as "string" and comes back as varUString.
    case varOleStr:
    case varString:
    case varUString: return "string";
    case varBoolean: return "bool";
    case varVariant: return "variant";
    case varShortInt: return "short";
    case varByte: return "byte";
    case varWord: return "word";
    case varLongWord: return "uint32";
    case varInt64: return "int64";
    case varUInt64: return "uint64";
    default: UnsupportedVariant();
  }
}

// The type code of a name read from a wrapper.
uint16_t VariantTypeFromName(std::string_view name) {
  static const std::pair<std::string_view, uint16_t> names[] = {
      {"empty", varEmpty},     {"null", varNull},          {"string", varUString}, {"oleString", varOleStr},
      {"ansiString", varString}, {"byte", varByte},        {"short", varShortInt}, {"word", varWord},
      {"small", varSmallint},  {"int", varInteger},        {"single", varSingle},  {"double", varDouble},
      {"currency", varCurrency}, {"date", varDate},        {"bool", varBoolean},   {"uint32", varLongWord},
      {"int64", varInt64},     {"uint64", varUInt64},      {"variant", varVariant},
  };
  // The comparison is exact, so "Int" is not found although "int" is.
  for (const auto& [n, code] : names)
    if (n == name) return code;
  UnsupportedVariant();
}

}  // namespace velmoran
