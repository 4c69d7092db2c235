/*
 * Provides the host side of the engine bridge tests: native callbacks, the records that describe
 * them to the engine, and the fixture that installs both in a new context for a test. SetUp builds
 * templates from the records, hangs them on a global template and creates the context from it,
 * after which script calls arrive in the callbacks. These read arguments and set results through
 * TArg records that point at host variables, and they note what they saw in g_host. The records
 * are built once and live as long as the process, while templates and context belong to one test
 * and go in TearDown.
 */
#include "native_fixture.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace velmoran::test {

// Shared by the callbacks and the tests. SetUp replaces it with a new HostLog, so counts and
// logged pointers from one test do not show in the next. It also carries a pending promise
// resolver between callbacks.
HostLog g_host;

namespace {

V8Isolate Iso() {
  return EngineProcess::isolate;
}

// The record points at the local, so the read writes straight into it. The returned error is
// dropped, and if the read writes nothing the caller gets the initial 0.
int32_t ArgInt(V8FunctionCallbackInfo info, int32_t index) {
  int32_t value = 0;
  TArg arg{kV8Int32, &value, 0, nullptr};
  v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, index, &arg));
  return value;
}

// For strings the record holds the address of a pointer. The text is copied before v8_value_clear
// runs, so the returned string does not depend on what the record held. A null pointer becomes an
// empty string.
std::u16string ArgText(V8FunctionCallbackInfo info, int32_t index) {
  const char16_t* text = nullptr;
  TArg arg{kV8String, &text, 0, nullptr};
  v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, index, &arg));
  std::u16string out = text ? text : u"";
  v8_value_clear(&arg);
  return out;
}

void ResultInt(V8FunctionCallbackInfo info, int32_t value) {
  TArg arg{kV8Int32, &value, 0, nullptr};
  v8_function_result_set(Iso(), nullptr, info, &arg);
}

void ResultText(V8FunctionCallbackInfo info, const char16_t* text) {
  TArg arg{kV8String, &text, 0, nullptr};
  v8_function_result_set(Iso(), nullptr, info, &arg);
}

void PropertyInt(V8PropertyCallbackInfo info, int32_t value) {
  TArg arg{kV8Int32, &value, 0, nullptr};
  v8_property_value_set(Iso(), nullptr, info, &arg);
}

void PropertyText(V8PropertyCallbackInfo info, const std::u16string& text) {
  const char16_t* p = text.c_str();
  TArg arg{kV8String, &p, 0, nullptr};
  v8_property_value_set(Iso(), nullptr, info, &arg);
}

// Thing and its base.
ExternalObject ThingNew(V8Persistent v8obj, V8FunctionCallbackInfo info, const char16_t* class_name,
                        void* context_data, void*) {
  g_host.news++;
  g_host.last_class_name = class_name ? class_name : u"";
  g_host.last_context_data = context_data;
  // Made from a Thing: that Thing's own script object is the result, and no new host object.
  if (v8_function_argument_count(info) > 0 && v8_function_argument_get_type(Iso(), nullptr, info, 0) == kV8Object) {
    void* host = nullptr;
    TArg arg{kV8Object, &host, 0, nullptr};
    v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, 0, &arg));
    // A read that leaves host null is no Thing, so control falls through to the ordinary path and
    // a new Thing is made.
    if (auto* existing = static_cast<Thing*>(host)) {
      TArg result{kV8Object, &existing->self, 0, nullptr};
      v8_function_result_set(Iso(), nullptr, info, &result);
      return nullptr;
    }
  }
  auto* thing = new Thing;
  // The handle is kept because a later construction from this Thing hands it back as the result.
  thing->self = v8obj;
  if (v8_function_argument_count(info) > 0) thing->value = ArgInt(info, 0);
  return thing;
}
void ThingFree(ExternalObject obj) {
  // Only the address is logged, for comparison in WasFreed. The object is gone after the next
  // line, so entries must not be dereferenced.
  g_host.freed.push_back(obj);
  delete static_cast<Thing*>(obj);
}
void BaseKind(ExternalObject, V8FunctionCallbackInfo info, void*, void*) {
  ResultText(info, u"base");
}
void ThingAdd(ExternalObject obj, V8FunctionCallbackInfo info, void* context_data, void*) {
  g_host.add_calls++;
  g_host.last_context_data = context_data;
  // With value 3, add(4) gives 7; an argument that cannot be read counts as 0.
  ResultInt(info, static_cast<Thing*>(obj)->value + ArgInt(info, 0));
}
void ThingSecret(ExternalObject, V8FunctionCallbackInfo info, void*, void*) {
  ResultInt(info, 7);
}
void ThingFail(ExternalObject, V8FunctionCallbackInfo, void*, void*) {
  // Leaves by a C++ exception before any result is set, so the calling side meets a
  // std::runtime_error instead of a normal return.
  throw std::runtime_error("host says no");
}
void ThingLater(ExternalObject, V8FunctionCallbackInfo info, void*, void*) {
  // The resolver outlives this call in g_host. SettleHostPromise takes it out later, or TearDown
  // releases it if it is still there.
  g_host.resolver = v8_function_result_promise_resolver(info);
}
void ThingSelf(ExternalObject obj, V8FunctionCallbackInfo info, void*, void*) {
  void* host = nullptr;
  TArg arg{kV8Object, &host, 0, nullptr};
  v8_error_clear(v8_function_this_get(Iso(), nullptr, info, &arg));
  // Gives 1 when reading the script's this yields the same host pointer that the engine passed as
  // obj.
  ResultInt(info, host == obj ? 1 : 0);
}
void ThingTwice(V8FunctionCallbackInfo info, void* context_data, void*) {
  g_host.last_context_data = context_data;
  ResultInt(info, 2 * ArgInt(info, 0));
}
void ValueGet(ExternalObject obj, V8PropertyCallbackInfo info, void*, void*) {
  PropertyInt(info, static_cast<Thing*>(obj)->value);
}
void ValueSet(ExternalObject obj, V8PropertyCallbackInfo, V8Value value, void*, void*) {
  // The record's variable is the field itself, so the converted value lands in the Thing without a
  // local in between.
  TArg arg{kV8Int32, &static_cast<Thing*>(obj)->value, 0, nullptr};
  v8_error_clear(v8_property_value_get(Iso(), nullptr, nullptr, value, &arg));
}
void VersionGet(V8PropertyCallbackInfo info, void*, void*) {
  PropertyText(info, u"1.0");
}
void NamedGet(ExternalObject, const char16_t* name, V8PropertyCallbackInfo info, void*, void*) {
  // Answers only names that begin with x: "xa" gives "named:xa", while "foo" or a null name sets
  // no value at all.
  if (name && name[0] == u'x') PropertyText(info, u"named:" + std::u16string(name));
}
void NamedSet(ExternalObject, const char16_t* name, V8PropertyCallbackInfo, V8Value, void*, void*) {
  g_host.named_sets.push_back(name ? name : u"<symbol>");
}
void NamedEnum(ExternalObject, V8PropertyCallbackInfo info, void*, void*) {
  // Both names begin with x, so NamedGet has a value for each name listed here. The count passed
  // below must match the array.
  const char16_t* names[] = {u"xa", u"xb"};
  v8_property_enums_set(Iso(), nullptr, info, names, 2);
}

// List.
ExternalObject ListNew(V8Persistent, V8FunctionCallbackInfo, const char16_t*, void*, void*) {
  return new List;
}
void ListFree(ExternalObject obj) {
  g_host.freed.push_back(obj);
  delete static_cast<List*>(obj);
}
void ListGet(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo info, void*, void*) {
  auto* list = static_cast<List*>(obj);
  // The sign is tested before the cast to an unsigned type. With three items, indexes 0 to 2 give
  // a value, and -1 or 3 sets none.
  if (idx >= 0 && static_cast<size_t>(idx) < list->items.size()) PropertyInt(info, list->items[static_cast<size_t>(idx)]);
}
void ListSet(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo, V8Value value, void*, void*) {
  auto* list = static_cast<List*>(obj);
  // Writes outside the current range are dropped, so a script cannot grow the list through an
  // index.
  if (idx < 0 || static_cast<size_t>(idx) >= list->items.size()) return;
  TArg arg{kV8Int32, &list->items[static_cast<size_t>(idx)], 0, nullptr};
  v8_error_clear(v8_property_value_get(Iso(), nullptr, nullptr, value, &arg));
}
void ListDelete(ExternalObject obj, int32_t idx, V8PropertyCallbackInfo, void*, void*) {
  // Only records the request: items keeps its content, and ListLength reports the same number
  // afterwards.
  static_cast<List*>(obj)->deleted.push_back(idx);
}
int32_t ListLength(ExternalObject obj, V8PropertyCallbackInfo, void*, void*) {
  return static_cast<int32_t>(static_cast<List*>(obj)->items.size());
}

// Global functions.
void ArgCount(V8FunctionCallbackInfo info, void*, void*) {
  ResultInt(info, v8_function_argument_count(info));
}
void One(V8FunctionCallbackInfo info, void* context_data, void*) {
  g_host.last_context_data = context_data;
  ResultInt(info, ArgInt(info, 0));
}
void NoVariable(V8FunctionCallbackInfo info, void*, void*) {
  // Records without a variable: the argument is read into nothing, and the result record
  // gives no value (undefined).
  TArg in{kV8Int32, nullptr, 0, nullptr};
  v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, 0, &in));
  TArg out{kV8Double, nullptr, 0, nullptr};
  v8_function_result_set(Iso(), nullptr, info, &out);
}
// Resolves the host's resolver with 5 and lets it go, as a host does that settles a promise
// from inside a callback of the script's event loop.
void SettleHostPromise(V8FunctionCallbackInfo, void*, void*) {
  int32_t value = 5;
  TArg arg{kV8Int32, &value, 0, nullptr};
  // std::exchange empties the field as it hands the resolver over, so TearDown finds null and does
  // not free it. SetUp does not fill g_host.context, so a test using this must do so first.
  v8_promise_resolve(Iso(), g_host.context, std::exchange(g_host.resolver, nullptr), &arg, 1);
}
void Raise(V8FunctionCallbackInfo info, void*, void*) {
  // The message is the second argument and the error code the first.
  std::u16string text = ArgText(info, 1);
  v8_throw_exception(Iso(), ArgInt(info, 0), text.c_str());
}
void ArgTypes(V8FunctionCallbackInfo info, void*, void*) {
  // The code of every argument and of the index just past them, joined.
  std::u16string out;
  // The bound is inclusive on purpose: a call with two arguments gives three codes, the last for
  // index 2, where there is no argument.
  for (int32_t i = 0; i <= v8_function_argument_count(info); ++i) {
    if (i) out += u",";
    for (char c : std::to_string(v8_function_argument_get_type(Iso(), nullptr, info, i))) out += char16_t(c);
  }
  // 99 is a marker. If reading past the end leaves the variable alone, the test sees 99 in
  // past_end_value; otherwise it sees what was written.
  int32_t past_end = 99;
  TArg arg{kV8Int32, &past_end, 0, nullptr};
  v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, v8_function_argument_count(info), &arg));
  g_host.past_end_value = past_end;
  ResultText(info, out.c_str());
}
void AsCode(V8FunctionCallbackInfo info, void*, void*) {
  // The second argument read into a record of the code given first, and that record set as
  // the result.
  alignas(8) unsigned char variable[8] = {};
  // The buffer is raw, aligned storage of 8 bytes whose meaning depends on the code the script
  // passes, so that code must name a type that fits in it.
  TArg arg{ArgInt(info, 0), variable, 0, nullptr};
  v8_error_clear(v8_function_argument_get(Iso(), nullptr, info, 1, &arg));
  v8_function_result_set(Iso(), nullptr, info, &arg);
  // Cleared only after the result is set, because the result is taken from this same record.
  v8_value_clear(&arg);
}
void ScriptName(V8FunctionCallbackInfo, void*, void*) {
  char16_t buffer[260];
  // Fills every unit with 0xABAB, so units the call did not write can be told from those it did.
  std::memset(buffer, 0xAB, sizeof buffer);
  v8_function_script_name_or_source_url(Iso(), nullptr, buffer);
  // Keeps all 260 units, including whatever follows the terminator, so a test can inspect the
  // whole buffer.
  g_host.script_name.assign(buffer, 260);
}
void ScriptPath(V8FunctionCallbackInfo, void*, void*) {
  char16_t buffer[260];
  std::memset(buffer, 0xAB, sizeof buffer);
  // The context cell is not at hand here; the current context serves.
  v8_function_script_name_or_source_path(Iso(), nullptr, buffer);
  // Copies up to the first null unit, unlike ScriptName, which keeps the full buffer.
  g_host.script_path = buffer;
}
void StackFrames(V8FunctionCallbackInfo info, void*, void*) {
  Tv8StackFrameInfo frames[8];
  std::memset(frames, 0, sizeof frames);
  int32_t max = ArgInt(info, 0);
  g_host.stack_frames = v8_stack_info_get(Iso(), max, frames);
  g_host.stack_lines.clear();
  // The line numbers are copied out before the frames are cleared below; the clear gets the same
  // count that the fill returned.
  for (int32_t i = 0; i < g_host.stack_frames; ++i) g_host.stack_lines.push_back(VELMORAN_V8_RECORD_GET(&frames[i], _line));
  v8_stack_info_clear(g_host.stack_frames, frames);
}

// Every field a builder does not set stays zero or null. The memset over the whole object is valid
// only for plain record types without constructors or virtual functions of their own.
template <class T>
T* Zeroed() {
  auto* record = new T;  // kept for the life of the process
  std::memset(record, 0, sizeof(T));
  return record;
}

// Stores the name pointer without copying the text, so it must live as long as the record. The
// string literals passed here do.
TFunctionData* Function(const char16_t* name, void* fn, int32_t args_count) {
  auto* r = Zeroed<TFunctionData>();
  VELMORAN_V8_RECORD_SET(r, _name, name);
  VELMORAN_V8_RECORD_SET(r, _func, fn);
  VELMORAN_V8_RECORD_SET(r, _args_count, args_count);
  return r;
}

TClassTemplateClassData* MakeClass(const char16_t* name, int32_t id, void* on_new, void* on_free,
                                   int32_t new_args) {
  auto* c = Zeroed<TClassTemplateClassData>();
  VELMORAN_V8_RECORD_SET(c, _name, name);
  VELMORAN_V8_RECORD_SET(c, _id, id);
  VELMORAN_V8_RECORD_SET(c, _new, on_new);
  VELMORAN_V8_RECORD_SET(c, _free, on_free);
  VELMORAN_V8_RECORD_SET(c, _new_args_count, new_args);
  return c;
}

// The member initialisers run before the constructor body, so every record exists by the time the
// body links them and fills in their callbacks.
struct Records {
  TClassTemplateClassData* base = MakeClass(u"Base", 1, nullptr, nullptr, -1);
  // Casting to void* removes the signature from the compiler's sight. Each callback must match its
  // slot by hand: instance callbacks such as ThingAdd take the host object first, while static and
  // global ones such as ThingTwice do not.
  TClassTemplateClassData* thing = MakeClass(u"Thing", 2, reinterpret_cast<void*>(&ThingNew),
                                             reinterpret_cast<void*>(&ThingFree), 1);
  TClassTemplateClassData* list = MakeClass(u"List", 3, reinterpret_cast<void*>(&ListNew),
                                            reinterpret_cast<void*>(&ListFree), 0);
  TFunctionData* kind = Function(u"kind", reinterpret_cast<void*>(&BaseKind), 0);
  TFunctionData* add = Function(u"add", reinterpret_cast<void*>(&ThingAdd), 1);
  TFunctionData* secret = Function(u"__secret", reinterpret_cast<void*>(&ThingSecret), -1);
  TFunctionData* fail = Function(u"fail", reinterpret_cast<void*>(&ThingFail), -1);
  TFunctionData* later = Function(u"later", reinterpret_cast<void*>(&ThingLater), -1);
  TFunctionData* self = Function(u"isSelf", reinterpret_cast<void*>(&ThingSelf), -1);
  TFunctionData* twice = Function(u"twice", reinterpret_cast<void*>(&ThingTwice), 1);
  TClassTemplatePropertyData* value = Zeroed<TClassTemplatePropertyData>();
  TClassTemplatePropertyData* version = Zeroed<TClassTemplatePropertyData>();
  TClassTemplateNamedPropertyData* named = Zeroed<TClassTemplateNamedPropertyData>();
  TClassTemplateIndexedPropertyData* indexed = Zeroed<TClassTemplateIndexedPropertyData>();
  // The first of each pair is the name under which SetUp installs the function on the global
  // object.
  std::vector<std::pair<const char16_t*, TFunctionData*>> globals{
      {u"argCount", Function(u"argCount", reinterpret_cast<void*>(&ArgCount), -1)},
      {u"one", Function(u"one", reinterpret_cast<void*>(&One), 1)},
      {u"raise", Function(u"raise", reinterpret_cast<void*>(&Raise), 2)},
      {u"argTypes", Function(u"argTypes", reinterpret_cast<void*>(&ArgTypes), -1)},
      {u"asCode", Function(u"asCode", reinterpret_cast<void*>(&AsCode), 2)},
      {u"noVariable", Function(u"noVariable", reinterpret_cast<void*>(&NoVariable), 1)},
      {u"scriptName", Function(u"scriptName", reinterpret_cast<void*>(&ScriptName), 0)},
      {u"scriptPath", Function(u"scriptPath", reinterpret_cast<void*>(&ScriptPath), 0)},
      {u"stackFrames", Function(u"stackFrames", reinterpret_cast<void*>(&StackFrames), 1)},
      {u"settleHostPromise", Function(u"settleHostPromise", reinterpret_cast<void*>(&SettleHostPromise), 0)},
  };
  Records() {
    VELMORAN_V8_RECORD_SET(thing, _base, base);
    VELMORAN_V8_RECORD_SET(value, _name, u"value");
    VELMORAN_V8_RECORD_SET(value, _get, reinterpret_cast<void*>(&ValueGet));
    VELMORAN_V8_RECORD_SET(value, _set, reinterpret_cast<void*>(&ValueSet));
    // No _set is given, so it stays null from Zeroed, in contrast to value, which has both
    // accessors.
    VELMORAN_V8_RECORD_SET(version, _name, u"version");
    VELMORAN_V8_RECORD_SET(version, _get, reinterpret_cast<void*>(&VersionGet));
    VELMORAN_V8_RECORD_SET(named, _get, reinterpret_cast<void*>(&NamedGet));
    VELMORAN_V8_RECORD_SET(named, _set, reinterpret_cast<void*>(&NamedSet));
    VELMORAN_V8_RECORD_SET(named, _enum, reinterpret_cast<void*>(&NamedEnum));
    VELMORAN_V8_RECORD_SET(indexed, _get, reinterpret_cast<void*>(&ListGet));
    VELMORAN_V8_RECORD_SET(indexed, _set, reinterpret_cast<void*>(&ListSet));
    VELMORAN_V8_RECORD_SET(indexed, _delete, reinterpret_cast<void*>(&ListDelete));
    VELMORAN_V8_RECORD_SET(indexed, _length, reinterpret_cast<void*>(&ListLength));
  }
};

// Built on the first call and shared by all tests in the process. SetUp rewrites the _template
// fields each time, since the templates do not last as long as the records.
Records& R() {
  static Records* records = new Records;  // never freed: templates may call them until the end
  return *records;
}

}  // namespace

// Hands out the shared record, whose _template is null until the first SetUp has filled it.
TClassTemplateClassData* ThingClass() {
  return R().thing;
}
TClassTemplateClassData* ListClass() {
  return R().list;
}

void NativeTest::SetUp() {
  ASSERT_TRUE(EngineProcess::initialised);
  g_host = HostLog();
  isolate_ = EngineProcess::isolate;
  Records& r = R();
  base_ = v8_class_template_new(isolate_, r.base);
  thing_ = v8_class_template_new(isolate_, r.thing);
  list_ = v8_class_template_new(isolate_, r.list);
  // Replaces the handle left by the previous test, whose template TearDown has released.
  VELMORAN_V8_RECORD_SET(r.base, _template, base_);
  VELMORAN_V8_RECORD_SET(r.thing, _template, thing_);
  VELMORAN_V8_RECORD_SET(r.list, _template, list_);
  // Members and inheritance are put in place before the context is created, because V8 templates
  // should not be changed once they have been instantiated.
  v8_class_template_method(isolate_, base_, r.kind, 0);
  v8_class_template_inherit(isolate_, thing_, base_);
  v8_class_template_method(isolate_, thing_, r.add, 0);
  v8_class_template_method(isolate_, thing_, r.secret, 1);
  v8_class_template_method(isolate_, thing_, r.fail, 0);
  v8_class_template_method(isolate_, thing_, r.later, 0);
  v8_class_template_method(isolate_, thing_, r.self, 0);
  v8_class_template_static_method(isolate_, thing_, r.twice, 0);
  v8_class_template_property(isolate_, thing_, r.value, 0);
  v8_class_template_static_property(isolate_, thing_, r.version);
  v8_class_template_named_property(isolate_, thing_, r.named);
  int32_t max = 42;
  TArg constant{kV8Int32, &max, 0, nullptr};
  v8_class_template_const(isolate_, thing_, u"MAX", &constant);
  v8_class_template_indexed_property(isolate_, list_, r.indexed);

  global_ = v8_object_template_new(isolate_, 0);
  v8_global_add_class(isolate_, global_, u"Base", base_);
  v8_global_add_class(isolate_, global_, u"Thing", thing_);
  v8_global_add_class(isolate_, global_, u"List", list_);
  for (auto& [name, record] : r.globals) {
    V8FunctionTemplate f = v8_function_template_new(isolate_, record);
    // Kept so that TearDown can release each function template after the test.
    functions_.push_back(f);
    v8_global_add_function(isolate_, global_, name, f);
  }
  // Comes after every class and function has been added to global_, since the context's global
  // object is made from that template.
  context_ = v8_context_new(isolate_, 1, global_, &ContextTest::OnContextError, this);
  ASSERT_NE(context_, nullptr);
  // V8 exposes gc only to contexts created after the flag is set, and context_ already exists. The
  // script therefore fetches gc from a new context and stores it on globalThis, where
  // CollectGarbage expects it; the typeof check proves that it arrived.
  ASSERT_EQ(EvalText(u"require('v8').setFlagsFromString('--expose-gc');"
                     u"globalThis.gc = require('vm').runInNewContext('gc'); typeof gc"),
            "function");
}

void NativeTest::TearDown() {
  // Set only when a test called later() and never settled the promise. The same free call serves
  // for this handle and for the templates below.
  if (g_host.resolver) v8_class_template_free(g_host.resolver);
  // Runs the base fixture's teardown while the template handles are still held; they are released
  // only afterwards.
  ContextTest::TearDown();
  for (V8FunctionTemplate f : functions_) v8_class_template_free(f);
  v8_class_template_free(base_);
  v8_class_template_free(thing_);
  v8_class_template_free(list_);
}

// Turns any result into text, whether the expression returns or throws. For example, "new
// Thing(2).add(3)" gives "5", and "missing()" gives "ReferenceError: missing is not defined". The
// input must be a single expression, as it is pasted into String(...).
std::string NativeTest::Outcome(const std::u16string& expression) {
  return EvalText(u"(() => { try { return String(" + expression +
                  u"); } catch (e) { return e.name + ': ' + e.message; } })()");
}

// Collects before clearing, so that leftovers from earlier steps are logged and then forgotten. In
// the reverse order they would remain in the log.
void NativeTest::StartClean() {
  CollectGarbage();
  g_host.freed.clear();
}

// Compares addresses only. The allocator may reuse an address, so an old entry could match a newer
// object unless StartClean emptied the log first.
bool NativeTest::WasFreed(const void* host) {
  for (void* p : g_host.freed)
    if (p == host) return true;
  return false;
}

// Needs the globalThis.gc that SetUp installs. The second pass can pick up objects that were let
// go during the first.
void NativeTest::CollectGarbage() {
  EvalText(u"gc(); gc(); 'collected'");
}

}  // namespace velmoran::test
