/*
 * Describes a native class to the v8 library and wraps native objects as its script instances. The
 * shared state is _class_data, a record whose address the library is given, so it must stay in
 * place while the engine uses the class. InitConstructor makes the library template first; a
 * parent is added after it, while RequireOpen still passes. NewV8AndWrap then creates instances
 * and, for owned ones, takes a reference that ObjectFreeCallback gives back. The member lists and
 * their description texts also feed the generators of TypeScript classes and interfaces.
 */
#include "client/binding/templates/class_template.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "client/binding/handles/context_access.h"
#include "common/base/string_helpers.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

using namespace v8bridge;

namespace {

constexpr int32_t kWrapByHost = 2;  // the constructor makes no wrapper of its own
constexpr int32_t kWrapNoFree = 4;  // the engine does not free the native side
constexpr int32_t kWrapStrong = 8;  // the instance is never weak

// Finds the first member of that name in a list.
template <class List>
auto FindMember(const List& list, const std::string& name) noexcept -> decltype(list.front().get()) {
  // The list's elements are heap objects, so the returned pointer survives growth of the list;
  // among equal names the first one added wins.
  for (const auto& member : list)
    if (member->Name() == name) return member.get();
  return nullptr;
}

void AppendLine(std::string& out, const std::string& line) {
  out += "  ";
  out += line;
  out += ";\r\n";
}

template <class List>
void AppendDeclarations(std::string& out, const List& list) {
  for (const auto& member : list)
    if (!member->Desc().empty()) AppendLine(out, member->Desc());
}

bool StartsWith(const std::string& text, const char* prefix) noexcept { return text.rfind(prefix, 0) == 0; }

// The element type of a class with indexed access: the type its iterator yields
// ("[Symbol.iterator](): Iterator<T>" among its declaration lines), else "any".
std::string IteratedType(const std::string& line) {
  constexpr std::string_view kIterator = "[Symbol.iterator](): Iterator<";
  if (line.size() <= kIterator.size() || !line.starts_with(kIterator) || line.back() != '>') return {};
  // The prefix has 30 characters: for "[Symbol.iterator](): Iterator<number>" with 37 this takes
  // 37 - 30 - 1 = 6 characters, "number". Callers read an empty result as no match.
  return line.substr(kIterator.size(), line.size() - kIterator.size() - 1);
}

// Whether a declaration line is an index signature ("[key: K]: T", not "[Symbol.iterator]").
bool IsIndexSignature(const std::string& line) { return line.starts_with('[') && !line.starts_with("[Symbol."); }

template <class... Lists>
bool DeclaresIndexSignature(const std::vector<std::string>& typeDefines, const Lists&... members) {
  auto declares = [](const auto& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& m) { return IsIndexSignature(m->Desc()); });
  };
  return (declares(members) || ...) || std::any_of(typeDefines.begin(), typeDefines.end(), IsIndexSignature);
}

template <class List>
std::string IteratedTypeIn(const List& members) {
  for (const auto& member : members)
    if (std::string type = IteratedType(member->Desc()); !type.empty()) return type;
  return {};
}

// "export " or "declare " (declare wins).
std::string DeclarationPrefix(bool is_export, bool declare) {
  if (declare) return "declare ";
  return is_export ? "export " : "";
}

std::atomic<int32_t> g_class_id{1};

}  // namespace

// An empty name falls back to impl_name, which must be read before it is moved into _impl_name.
// Members are initialised in the order the class declares them, so _name has to stay declared
// ahead of _impl_name and _name16. The record points into the buffer of _name16, so that string
// must not change while the record is in use.
TClassTemplate::TClassTemplate(Tv8Engine* engine, std::string name, std::string impl_name,
                               const std::type_info& native)
    : _engine(engine), _isolate(EngineIsolate(engine)), _name(name.empty() ? impl_name : std::move(name)),
      _name16(Utf8ToUtf16(_name)), _impl_name(std::move(impl_name)), fNative(native) {
  VELMORAN_V8_RECORD_SET(&_class_data, _id, NextClassId());
  VELMORAN_V8_RECORD_SET(&_class_data, _context_id, EngineNextContextId());
  VELMORAN_V8_RECORD_SET(&_class_data, _name, _name16.c_str());
  VELMORAN_V8_RECORD_SET(&_class_data, _flags, int32_t{1});
  VELMORAN_V8_RECORD_SET(&_class_data, _free, reinterpret_cast<void*>(&TClassTemplate::ObjectFreeCallback));
  VELMORAN_V8_RECORD_SET(&_class_data, _isolate, static_cast<void*>(_isolate));
}

TClassTemplate::~TClassTemplate() {
  _js_class_dataClass = nullptr;
  _js_class_constructor = nullptr;
  _constructor.reset();
  _functions.clear();
  _static_functions.clear();
  _properties.clear();
  _static_properties.clear();
  _named_properties.clear();
  _indexed_properties.clear();
  TClassTemplate::DetachEngine();
}

// The cell is copied out and the record cleared before the free, so V8Template never answers the
// freed template and a second call, such as the destructor's, does not free it again.
void TClassTemplate::DetachEngine() noexcept {
  if (V8ClassTemplate cell = V8Template()) {
    VELMORAN_V8_RECORD_SET(&_class_data, _template, static_cast<V8ClassTemplate>(nullptr));
    v8_class_template_free(cell);
  }
  ForgetScriptConstructor();
}

void TClassTemplate::ForgetScriptConstructor() noexcept {
  // The record's bare cell is cleared first, since dropping the reference may free that cell.
  VELMORAN_V8_RECORD_SET(&_class_data, _constructor, static_cast<V8ClassConstructor>(nullptr));
  _js_class_constructor = nullptr;
}

// fetch_add answers the old value, so with the counter starting at 1 the first id is 2; the atomic
// step keeps ids distinct when several threads make templates.
int32_t TClassTemplate::NextClassId() noexcept { return g_class_id.fetch_add(1) + 1; }

V8ClassTemplate TClassTemplate::V8Template() const noexcept { return VELMORAN_V8_RECORD_GET(&_class_data, _template); }

// Closed by the first instance of this class or of one derived from it, or by a context made since
// InitConstructor: with 2 contexts then and 3 now, nothing more can be added.
bool TClassTemplate::IsOpen() const noexcept {
  return !_instantiated && EngineContextsMade(_engine) == _contexts_at_creation;
}

void TClassTemplate::RequireOpen(const std::string& member) const {
  // Tested first, because before InitConstructor there is no context count for IsOpen to compare
  // with.
  if (!V8Template())
    throw EAssertionFailed("The script class " + _name + " has no constructor: register New before " + member);
  if (!IsOpen())
    throw EAssertionFailed("Cannot add " + member + " to the script class " + _name +
                           ": a script context has already been made from it");
}

void TClassTemplate::RequireNoConstructor() const {
  if (V8Template()) throw EAssertionFailed("Exposed object can have only one constructor");
}

TClassFunctionTemplate* TClassTemplate::GetFunction(const std::string& name) const noexcept {
  return FindMember(_functions, name);
}
TClassStaticFunctionTemplate* TClassTemplate::GetStaticFunction(const std::string& name) const noexcept {
  return FindMember(_static_functions, name);
}
TClassPropertyTemplate* TClassTemplate::GetProperty(const std::string& name) const noexcept {
  return FindMember(_properties, name);
}
TClassPropertyTemplate* TClassTemplate::GetStaticProperty(const std::string& name) const noexcept {
  return FindMember(_static_properties, name);
}

void TClassTemplate::AppendFunction(std::unique_ptr<TClassFunctionTemplate> member) {
  _functions.push_back(std::move(member));
}
void TClassTemplate::AppendStaticFunction(std::unique_ptr<TClassStaticFunctionTemplate> member) {
  _static_functions.push_back(std::move(member));
}
void TClassTemplate::AppendProperty(std::unique_ptr<TClassPropertyTemplate> member) {
  _properties.push_back(std::move(member));
}
void TClassTemplate::AppendStaticProperty(std::unique_ptr<TClassPropertyTemplate> member) {
  _static_properties.push_back(std::move(member));
}
void TClassTemplate::AppendNamedProperty(std::unique_ptr<TClassPropertyTemplate> member) {
  // A class with named or indexed access is left unsealed by NewV8AndWrap, even in developer mode.
  _sealable = false;
  _named_properties.push_back(std::move(member));
}
void TClassTemplate::AppendIndexedProperty(std::unique_ptr<TClassPropertyTemplate> member) {
  _sealable = false;
  _indexed_properties.push_back(std::move(member));
}

// Changes the text of the first member with that name, or adds an entry made from name and text
// alone, so that the generators can list it.
void TClassTemplate::SetFunctionDescription(const std::string& name, const std::string& desc) {
  if (TClassFunctionTemplate* member = GetFunction(name)) return member->Desc(desc);
  _functions.push_back(std::make_unique<TClassFunctionTemplate>(this, name, desc));
}

void TClassTemplate::SetStaticFunctionDescription(const std::string& name, const std::string& desc) {
  if (TClassStaticFunctionTemplate* member = GetStaticFunction(name)) return member->Desc(desc);
  _static_functions.push_back(std::make_unique<TClassStaticFunctionTemplate>(this, name, desc));
}

void TClassTemplate::SetPropertyDescription(const std::string& name, const std::string& desc) {
  if (TClassPropertyTemplate* member = GetProperty(name)) return member->Desc(desc);
  _properties.push_back(std::make_unique<TClassPropertyTemplate>(this, name, desc));
}

// Needs this class open and the parent's template made, so InitConstructor must have run on both.
// The parent is linked by address, in the record and in _parent, and so must outlive the use of
// this class.
void TClassTemplate::SetParent(TClassTemplate* parent) {
  RequireOpen("its parent class");
  if (!parent || !parent->V8Template())
    throw EAssertionFailed("The parent of the script class " + _name + " has no constructor");
  v8_class_template_inherit(_isolate, V8Template(), parent->V8Template());
  VELMORAN_V8_RECORD_SET(&_class_data, _base, &parent->_class_data);
  _parent = parent;
}

// Fills the record before v8_class_template_new receives its address. _data holds the
// constructor's bare address, which stays valid when the unique_ptr moves into _constructor at the
// end. The ids are drawn anew, replacing those set when the object was built, and _base is reset,
// so SetParent has to come after this call.
void TClassTemplate::InitConstructor(std::unique_ptr<TClassConstructorTemplate> constructor, void* new_callback,
                                     int32_t args_count) {
  RequireNoConstructor();
  VELMORAN_V8_RECORD_SET(&_class_data, _new, new_callback);
  VELMORAN_V8_RECORD_SET(&_class_data, _new_args_count, args_count);
  VELMORAN_V8_RECORD_SET(&_class_data, _data, static_cast<void*>(constructor.get()));
  VELMORAN_V8_RECORD_SET(&_class_data, _base, static_cast<TClassTemplateClassData*>(nullptr));
  VELMORAN_V8_RECORD_SET(&_class_data, _id, NextClassId());
  VELMORAN_V8_RECORD_SET(&_class_data, _context_id, EngineNextContextId());
  V8ClassTemplate cell = v8_class_template_new(_isolate, &_class_data);
  if (!cell) throw Exception("The script engine could not make the class " + _name);
  VELMORAN_V8_RECORD_SET(&_class_data, _template, cell);
  VELMORAN_V8_RECORD_SET(&_class_data, _constructor, static_cast<V8ClassConstructor>(nullptr));
  _contexts_at_creation = EngineContextsMade(_engine);
  _constructor = std::move(constructor);
}

// Takes over both ids of the source, so that the two records carry the same identity, but not its
// library template. The record holds only the bare cell of the script constructor;
// _js_class_constructor keeps the object that owns it alive, which is why ForgetScriptConstructor
// clears both together.
void TClassTemplate::InitDerived(const TClassTemplate& from, TClassTemplate* parent,
                                 RefPtr<Tv8JsObject> js_constructor, Tv8Object* data_class) {
  VELMORAN_V8_RECORD_SET(&_class_data, _context_id, VELMORAN_V8_RECORD_GET(&from._class_data, _context_id));
  VELMORAN_V8_RECORD_SET(&_class_data, _id, VELMORAN_V8_RECORD_GET(&from._class_data, _id));
  VELMORAN_V8_RECORD_SET(&_class_data, _base, parent ? &parent->_class_data : nullptr);
  _parent = parent;
  _js_class_constructor = std::move(js_constructor);
  _js_class_dataClass = data_class;
  _sealable = from._sealable;
  VELMORAN_V8_RECORD_SET(&_class_data, _constructor,
                         static_cast<V8ClassConstructor>(Tv8Object::js_instance(_js_class_constructor.get())));
}

void TClassTemplate::NewV8AndWrap(Tv8Context* context, Tv8Object* obj, bool strong, bool owner) {
  // An object that already has an instance keeps it, so repeated wrapping takes no second
  // reference.
  if (!obj || obj->js_instance()) return;
  if (!context) throw EAssertionFailed(obj->ClassName() + " cannot be shown to scripts without a script context");
  obj->js_context(context);
  obj->js_class_template(this);
  // An owned weak object gets 2, an owned strong one 2 | 8 = 10, and an unowned strong one 2 | 4 |
  // 8 = 14.
  const int32_t flags = kWrapByHost | (owner ? 0 : kWrapNoFree) | (strong ? kWrapStrong : 0);
  V8Object instance = v8_object_new(_isolate, ContextHandle(context), V8Template(),
                                    VELMORAN_V8_RECORD_GET(&_class_data, _constructor), static_cast<TObject*>(obj),
                                    &_class_data, flags);
  if (!instance) throw Exception("The script engine could not make an object of the class " + _name);
  // Closes the whole chain of parents to new members too, as the instance inherits from them.
  for (TClassTemplate* tmpl = this; tmpl; tmpl = tmpl->_parent) tmpl->_instantiated = true;
  obj->js_instance(instance);
  BindInvokeProcs(obj);
  if (owner) obj->_AddRef();  // held by the script instance until ObjectFreeCallback
  if (_sealable && ContextDeveloperMode(context)) Tv8ObjectHelper::Seal(obj);
}

void Tv8ObjectHelper::WrapWith(TClassTemplate* tmpl, Tv8Context* context, Tv8Object* obj) {
  if (!tmpl) throw EAssertionFailed(obj->ClassName() + " class is not published to javascript environment.");
  // A strong count gathered before the object had an instance makes that instance strong from the
  // start. The script side becomes an owner and holds a reference.
  tmpl->NewV8AndWrap(context, obj, obj->js_strong_counter() > 0, true);
}

void TClassTemplate::ObjectFreeCallback(ExternalObject host) {
  // NewV8AndWrap handed the object over as a TObject*, so it must be taken back as exactly that
  // type before the dynamic_cast; a direct cast to Tv8Object could give a wrong address.
  auto* obj = host ? dynamic_cast<Tv8Object*>(static_cast<TObject*>(host)) : nullptr;
  if (!obj || !obj->js_instance()) return;
  // The links to the script side are cleared before _Release, since that may destroy the object.
  obj->js_instance(nullptr);
  obj->js_invoke_get(nullptr);
  obj->js_invoke_call(nullptr);
  obj->_Release();
}

std::string TClassTemplate::DeclaredIteratedType() const {
  // Indexed properties win over functions, and those over the free declaration lines; the first
  // type found is kept.
  std::string type = IteratedTypeIn(_indexed_properties);
  if (type.empty()) type = IteratedTypeIn(_functions);
  for (const std::string& line : _additiona_type_defines)
    if (type.empty()) type = IteratedType(line);
  return type;
}

std::string TClassTemplate::IndexedElementType() const {
  std::string type = DeclaredIteratedType();
  return type.empty() ? "any" : type;
}

std::string TClassTemplate::GenerateTypeDeclaration(bool is_export, bool declare) const {
  const std::string& ctor = _constructor ? _constructor->Desc() : std::string();
  // A description starting with "constructor(" becomes a line of the class body. Any other
  // non-empty one replaces the heading, so "class TList<T>" gives "export class TList<T>" when
  // is_export is set.
  const bool ctor_line = StartsWith(ctor, "constructor(");
  std::string out = DeclarationPrefix(is_export, declare);
  out += ctor.empty() || ctor_line ? "class " + _name : ctor;
  if (_parent) out += " extends " + _parent->_name;
  out += " {\r\n";
  if (ctor_line) AppendLine(out, ctor);
  AppendDeclarations(out, _static_properties);
  AppendDeclarations(out, _properties);
  AppendDeclarations(out, _static_functions);
  AppendDeclarations(out, _indexed_properties);
  // Indexed access reads as it does on an array: list[0] (unless the class declares an index
  // signature of its own).
  if (!_indexed_properties.empty() &&
      !DeclaresIndexSignature(_additiona_type_defines, _indexed_properties, _named_properties, _functions))
    AppendLine(out, "[index: number]: " + IndexedElementType());
  AppendDeclarations(out, _named_properties);
  AppendDeclarations(out, _functions);
  for (const std::string& line : _additiona_type_defines) AppendLine(out, line);
  out += "}\r\n";
  return out;
}

std::string TClassTemplate::GenerateInterfaceDeclaration(const std::vector<std::string>& exclude,
                                                         const std::vector<std::string>& additional,
                                                         const std::vector<std::string>& omit, bool include_readonly,
                                                         bool is_export, bool declare) const {
  const std::string& ctor = _constructor ? _constructor->Desc() : std::string();
  std::string out = DeclarationPrefix(is_export, declare);
  out += ctor.empty() || StartsWith(ctor, "constructor(") ? "interface " + _name + "Intf" : ctor;
  if (_parent) {
    if (omit.empty()) {
      out += " extends " + _parent->_name + "Intf";
    } else {
      // With "a" and "b" in omit and a parent named TBase this yields "extends Omit<TBaseIntf, 'a'
      // | 'b'>", which lets the interface declare those members with other types.
      out += " extends Omit<" + _parent->_name + "Intf, ";
      for (size_t i = 0; i < omit.size(); ++i) {
        std::string quoted = omit[i];
        quoted = StringReplaceAll(std::move(quoted), "'", "''");
        out += (i ? " | '" : "'") + quoted + "'";
      }
      out += ">";
    }
  }
  out += " {\r\n";
  for (const auto& member : _properties) {
    std::string desc = member->Desc();
    if (desc.empty()) continue;
    if (!include_readonly && desc.find("readonly") != std::string::npos) continue;
    // The list is compared with whole descriptions, not names: "id: number" excludes that member,
    // "id" does not.
    if (std::find(exclude.begin(), exclude.end(), desc) != exclude.end()) continue;
    // The order matters: "get size(): number" becomes "get size: number", then "get size?:
    // number", then "size?: number". Were the optional mark added first, "():" would no longer be
    // found and the brackets would stay.
    desc = StringReplaceAll(std::move(desc), "():", ":");
    desc = StringReplaceAll(std::move(desc), ": ", "?: ");
    desc = StringReplaceAll(std::move(desc), "get ", "");
    desc = StringReplaceAll(std::move(desc), "readonly ", "");
    AppendLine(out, desc);
  }
  for (const std::string& line : additional) AppendLine(out, line);
  out += "}\r\n";
  return out;
}

std::string TClassTemplate::ToString() const {
  std::string out = "class " + _name + "{\n";
  if (_constructor && !_constructor->Desc().empty()) out += _constructor->Desc() + "\n";
  auto outline = [&out](const auto& list, bool calls) {
    for (const auto& member : list) {
      // Names beginning with "__" are left out of the outline, described or not. The others show
      // their description or, without one, the bare name, with "()" added for functions.
      if (StartsWith(member->Name(), "__")) continue;
      if (!member->Desc().empty()) out += member->Desc() + "\n";
      else out += member->Name() + (calls ? "()\n" : "\n");
    }
  };
  outline(_static_functions, true);
  outline(_functions, true);
  outline(_static_properties, false);
  outline(_properties, false);
  return out;
}

}  // namespace velmoran
