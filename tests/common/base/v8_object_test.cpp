/*
 * Exercises the base class of objects that script code can reach, without starting a script
 * engine. Recording callbacks take the place of the script side, so a test can compare what was
 * passed to IInvokable with what arrived. Other tests cover the context, instance and template
 * fields, the counter behind strong and weak requests, and the layout of the error records shared
 * with the engine library. Contexts and handles are plain addresses that the tests store and
 * compare.
 */
#include "common/base/v8_object.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <string>
#include <vector>

#include "common/base/stack_frame_info.h"
#include "engine_bridge/v8_api.h"
#include "platform/exception.h"

using namespace velmoran;

namespace {

// Adds nothing but the inherited constructors. Its name is part of the error message expected
// below, so renaming it means changing that text as well.
class TScriptable : public Tv8Object {
public:
  using Tv8Object::Tv8Object;
};

// Holds what the latest callback received. The get callback leaves args alone, so after a get they
// still belong to an earlier call.
struct Recorded {
  Tv8Object* object = nullptr;
  std::string name;
  std::vector<Variant> args;
};

// Installs callbacks that record what they were handed.
void InstallRecorders(Tv8Object* obj, Recorded* seen) {
  // The callbacks keep the raw pointer, so the record must exist for as long as calls can reach
  // the object.
  obj->js_invoke_get([seen](Tv8Object* o, const std::string& name) {
    seen->object = o;
    seen->name = name;
    return Variant("got " + name);
  });
  obj->js_invoke_call([seen](Tv8Object* o, const std::string& name, const std::vector<Variant>& args) {
    seen->object = o;
    seen->name = name;
    seen->args = args;
    // Returning the argument count lets a test see that the callback's result travels back to the
    // caller.
    return Variant(static_cast<int32_t>(args.size()));
  });
}

}  // namespace

TEST(V8ObjectTest, InvokableWithoutScriptTwinIsRefused) {
  RefPtr<TScriptable> obj(New<TScriptable>());
  const std::string expected = "Object of class TScriptable do not support IInvokable interface calls";
  IInvokable* invokable = obj.get();
  // The unary + turns each lambda into a plain function pointer. Without it the three would have
  // three different types and could not share one initializer list.
  for (auto call : {+[](IInvokable* i) { i->Call0(u"f"); }, +[](IInvokable* i) { i->Get(u"p"); },
                    +[](IInvokable* i) { i->Call(u"f", {1}); }}) {
    try {
      call(invokable);
      // Reached only when the call returned normally; it leaves the test at once.
      FAIL() << "must raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), expected);
    }
  }
}

TEST(V8ObjectTest, CallsPackTheirArgumentsInOrder) {
  RefPtr<TScriptable> obj(New<TScriptable>());
  Recorded seen;
  InstallRecorders(obj.get(), &seen);
  IInvokable* i = obj.get();

  struct CallCase {
    // Lambdas without captures convert to this pointer type, which lets fixed-arity calls and the
    // list form share one table.
    Variant (*call)(IInvokable*);
    std::vector<Variant> args;
  };
  const CallCase cases[] = {
      {[](IInvokable* x) { return x->Call0(u"m\u00e9thode"); }, {}},
      {[](IInvokable* x) { return x->Call1(u"m\u00e9thode", 1); }, {1}},
      {[](IInvokable* x) { return x->Call2(u"m\u00e9thode", "a", "b"); }, {"a", "b"}},
      {[](IInvokable* x) { return x->Call3(u"m\u00e9thode", 1, 2, 3); }, {1, 2, 3}},
      {[](IInvokable* x) { return x->Call4(u"m\u00e9thode", 1, 2, 3, 4); }, {1, 2, 3, 4}},
      {[](IInvokable* x) { return x->Call5(u"m\u00e9thode", 1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}},
      {[](IInvokable* x) { return x->Call(u"m\u00e9thode", {true, 2.5}); }, {true, 2.5}},
  };
  for (const CallCase& c : cases) {
    // Clears the record, so values left from the previous case cannot satisfy the checks.
    seen = {};
    const Variant result = c.call(i);
    EXPECT_EQ(result, Variant(static_cast<int32_t>(c.args.size())));
    EXPECT_EQ(seen.object, obj.get());
    // Names go in as UTF-16 and arrive as UTF-8: U+00E9 becomes the two bytes C3 A9. The escape
    // ends before "thode" because t is not a hex digit.
    EXPECT_EQ(seen.name, "m\xC3\xA9thode");
    EXPECT_EQ(seen.args, c.args);
  }
  EXPECT_EQ(i->Get(u"prop"), Variant("got prop"));
  EXPECT_EQ(seen.name, "prop");

  // Errors of the callback pass through unchanged.
  obj->js_invoke_get([](Tv8Object*, const std::string&) -> Variant { throw EConvertError("from script"); });
  EXPECT_THROW(i->Get(u"x"), EConvertError);
}

TEST(V8ObjectTest, FieldsAndConstructors) {
  // Invented addresses: the test compares them and must never dereference them.
  auto* context = reinterpret_cast<Tv8Context*>(0x10);
  void* handle = reinterpret_cast<void*>(0x20);

  RefPtr<TScriptable> fresh(New<TScriptable>());
  EXPECT_EQ(fresh->js_context(), nullptr);
  EXPECT_EQ(fresh->js_instance(), nullptr);
  EXPECT_EQ(fresh->js_class_template(), nullptr);
  EXPECT_EQ(fresh->js_strong_counter(), 0);
  EXPECT_FALSE(fresh->IsStrong());
  ++*fresh->js_strong_counter_ptr();  // one strong request, no handle
  EXPECT_TRUE(fresh->IsStrong());

  RefPtr<TScriptable> wrapped(New<TScriptable>(context, handle));
  EXPECT_EQ(wrapped->js_context(), context);
  EXPECT_EQ(wrapped->js_instance(), handle);
  EXPECT_EQ(Tv8Object::js_instance(wrapped.get()), handle);
  // The cast gives the null pointer a type, so the static form that takes an object is chosen. It
  // answers null for a null object.
  EXPECT_EQ(Tv8Object::js_instance(static_cast<Tv8Object*>(nullptr)), nullptr);
  *wrapped->js_instance_ptr() = nullptr;
  EXPECT_EQ(wrapped->js_instance(), nullptr);
  wrapped->js_instance(handle);
  wrapped->js_class_template(handle);
  EXPECT_EQ(wrapped->js_class_template(), handle);

  // Declared before the object that is built from it, so it is destroyed after that object.
  TSessionBase session;
  session._js_context = context;
  RefPtr<TScriptable> forSession(New<TScriptable>(&session));
  EXPECT_EQ(forSession->js_context(), context);
  EXPECT_EQ(forSession->js_instance(), nullptr);

  Variant v = forSession->AsVariant();
  EXPECT_EQ(v.Type(), varUnknown);
  // The variant carries a general interface, and the cast shows that the callable side can still
  // be reached through it.
  EXPECT_TRUE(dynamic_cast<IInvokable*>(v.Interface().get()) != nullptr);
}

TEST(V8ObjectTest, StackFrameInfoStartsZero) {
  TStackFrameInfo info;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  // Goes over the whole record byte by byte, so padding and fields added later must be zero too.
  for (size_t k = 0; k < sizeof(info); ++k) EXPECT_EQ(bytes[k], 0) << k;
}

// The error record and its frames are the engine library's boundary records, not copies.
TEST(V8ObjectTest, ScriptErrorRecordsAreTheEngineLibrarys) {
  static_assert(std::is_same_v<TErrorData, v8bridge::TErrorData>);
  static_assert(std::is_base_of_v<v8bridge::Tv8StackFrameInfo, TStackFrameInfo>);
  TStackFrameInfo frame;
  VELMORAN_V8_RECORD_SET(&frame, _line, int32_t{3});
  TErrorData data{};
  // The field takes a pointer to the library's base record, hence the cast. The frame is not
  // copied, so it has to outlive the reads through data.
  VELMORAN_V8_RECORD_SET(&data, _call_stack, static_cast<v8bridge::Tv8StackFrameInfo*>(&frame));
  EXPECT_EQ(VELMORAN_V8_RECORD_GET(VELMORAN_V8_RECORD_GET(&data, _call_stack), _line), 3);
}

TEST(V8ObjectTest, StrongRequestsWithoutABindingOnlyCount) {
  RefPtr<TScriptable> obj(New<TScriptable>());
  // Its address serves as a non-null instance handle, while the object still has no context.
  int cell = 0;
  obj->js_instance(&cell);
  obj->MakeStrong();
  EXPECT_TRUE(obj->IsStrong());
  obj->MakeWeak();
  // One request more than was made strong: the counter goes 1, 0 and stays at 0 instead of turning
  // negative.
  obj->MakeWeak();
  EXPECT_EQ(obj->js_strong_counter(), 0);
  EXPECT_THROW(obj->GetScriptMember("x"), EAssertionFailed);
}
