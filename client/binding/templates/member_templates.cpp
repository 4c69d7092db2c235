/*
 * Builds the registration data behind script class members and global script functions. The method
 * and function templates store the name as UTF-8 and UTF-16, then point a record at the UTF-16
 * text and at the template itself, so the record relies on the object staying where it is. The
 * constructor template instead writes into its owner's class record, and ties a new native object
 * to its script object or hands back one that already exists. Register turns a function record
 * into an engine template, which the destructor frees.
 */
#include "client/binding/templates/member_templates.h"

#include "client/binding/handles/context_access.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_handlers.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

void RaiseEmptyHandler() { throw EAssertionFailed("A script member without a handler was called"); }

// The UTF-16 text is converted from the member _name, as the parameter has been moved from by
// then; this relies on _name being declared first.
TMemberTemplate::TMemberTemplate(std::string name, std::string desc)
    : _name(std::move(name)), _name16(Utf8ToUtf16(_name)), _desc(std::move(desc)) {}

TMemberTemplate::~TMemberTemplate() = default;

void InitFunctionRecord(TFunctionData& record, const std::u16string& name, void* data) noexcept {
  VELMORAN_V8_RECORD_SET(&record, _reserved, static_cast<V8PPersistentExternal>(nullptr));
  // Only the pointer is stored, so the string must outlive the record and stay unchanged.
  VELMORAN_V8_RECORD_SET(&record, _name, name.c_str());
  VELMORAN_V8_RECORD_SET(&record, _data, data);
}

TClassMethodTemplate::TClassMethodTemplate(TClassTemplate* owner, std::string name, std::string desc, bool async)
    : TMemberTemplate(std::move(name), std::move(desc)), _async(async), _owner(owner) {
  InitFunctionRecord(_func_data, _name16, this);
}

TClassPropertyTemplate::TClassPropertyTemplate(TClassTemplate* owner, std::string name, std::string desc)
    : TMemberTemplate(std::move(name), std::move(desc)), _owner(owner) {}

// The owner must not be null, because its class record is fetched here.
TClassConstructorTemplate::TClassConstructorTemplate(TClassTemplate* owner, std::string desc)
    : TMemberTemplate(std::string(), std::move(desc)), _class_data(owner->ClassData()), _owner(owner) {}

void TClassConstructorTemplate::StoreArgType(size_t slot, int32_t code) noexcept {
  if (slot >= 10) return;
  // Slot 3, for example, lands 12 bytes past the start of _new_args_types; slots from 10 up are
  // dropped.
  StoreField(_class_data, offsetof(TClassTemplateClassData, _new_args_types) + slot * sizeof(int32_t), code);
}

void TClassConstructorTemplate::Init(Tv8Context* context, Tv8Object* obj, void* instance) const {
  if (!obj) return;
  obj->js_context(context);
  obj->js_instance(instance);
  _owner->BindInvokeProcs(obj);
  obj->_AddRef();  // held by the script object until ObjectFreeCallback
}

bool TClassConstructorTemplate::GiveExistingInstance(Tv8Context* context, V8FunctionCallbackInfo info, Tv8Object* obj,
                                                     void* instance) {
  if (!obj || !obj->js_instance() || obj->js_instance() == instance || obj->js_context() != context) return false;
  TArg record{kV8Object, obj->js_instance_ptr(), 0, nullptr};
  v8_function_result_set(ContextIsolate(context), ContextHandle(context), info, &record);
  return true;
}

TFunctionTemplate::TFunctionTemplate(Tv8Engine* engine, std::string name, std::string desc)
    : TMemberTemplate(std::move(name), std::move(desc)), _engine(engine) {
  InitFunctionRecord(_func_data, _name16, this);
}

TFunctionTemplate::~TFunctionTemplate() {
  if (_v8_template) v8_class_template_free(_v8_template);
}

void TFunctionTemplate::Register(bool install) {
  // Checked before the template is made, so a refused call leaves _v8_template as it was.
  if (install) EngineRequireNoContext(_engine, "add the global function " + _name);
  _v8_template = v8_function_template_new(EngineIsolate(_engine), &_func_data);
  if (!_v8_template) throw Exception("The script engine could not register the function " + _name);
  if (install) v8_global_add_function(EngineIsolate(_engine), EngineGlobalTemplate(_engine), _name16.c_str(), _v8_template);
}

}  // namespace velmoran
