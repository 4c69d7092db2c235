/*
 * Supplies the property steps that need no value type: the error for a foreign receiver and the
 * list of names for an enumeration.
 */
#include "client/marshalling/property_call.h"

#include <string>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/binding/engine/script_error.h"
#include "platform/utf_codec.h"

namespace velmoran::property_call {

void RaiseForeignHolder(const TClassPropertyTemplate& member) {
  const std::string what = member.Name().empty() ? std::string("element access") : member.Name();
  throw Tv8Exception(v8etTypeError,
                     "Illegal invocation: " + what + " needs a native " + member.Owner()->Name() + " object");
}

void AnswerNames(Tv8Context* context, v8bridge::V8PropertyCallbackInfo info, const std::vector<std::string>& names) {
  std::vector<std::u16string> texts;
  texts.reserve(names.size());
  for (const std::string& name : names) texts.push_back(Utf8ToUtf16(name));
  std::vector<const char16_t*> list;
  list.reserve(texts.size());
  // Pointers are taken only after texts is complete, because a reallocation could move short
  // strings stored inside their own objects; texts must also stay alive until the call below
  // returns.
  for (const std::u16string& text : texts) list.push_back(text.c_str());
  v8bridge::v8_property_enums_set(context->Isolate(), context->Handle(), info, list.empty() ? nullptr : list.data(),
                                  static_cast<int32_t>(list.size()));
}

}  // namespace velmoran::property_call
