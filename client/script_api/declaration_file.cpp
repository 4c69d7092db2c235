#include "client/script_api/declaration_file.h"

#include "client/binding/class_template.h"
#include "client/binding/v8_engine.h"

namespace velmoran {

void TDeclarationBuffer::AfterChain(const TClassTemplate&) {}

void WriteDeclarationFile(const std::string&, const std::string&, const Tv8Engine&, int) {}

}  // namespace velmoran
