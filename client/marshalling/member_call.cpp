#include "client/marshalling/member_call.h"

#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"

namespace velmoran::member_call {

TClassTemplate* TemplateForType(Tv8Engine* engine, const std::type_info& native) {
  return engine ? engine->GetClass(native) : nullptr;
}

void StoreRecordField(v8bridge::TFunctionData& record, size_t slot, int32_t code) noexcept {
  if (slot >= 10) return;
  v8bridge::StoreField(&record, offsetof(v8bridge::TFunctionData, _args_types) + slot * sizeof(int32_t), code);
}

void RaiseRangeCheck() { throw EArgumentOutOfRangeException("Range check error"); }

std::string CurrentMessage() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

void ThrowCurrent(Tv8Context* context) noexcept {
  try {
    context->ThrowException(0, CurrentMessage(), false);
  } catch (...) {
    // Nothing may leave a callback of the library.
  }
}

void ThrowForeignReceiver(Tv8Context* context, const TClassFunctionTemplate& member) {
  try {
    context->ThrowException(4, "Illegal invocation: " + member.Name() + " must be called on a native " +
                                   member.Owner()->Name() + " object", false);
  } catch (...) {
  }
}

}  // namespace velmoran::member_call
