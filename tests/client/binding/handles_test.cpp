#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "support/binding_fixture.h"
#include "client/binding/engine/call_context.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/type_helper.h"
#include "common/base/live_script_contexts.h"
#include "common/services/environment.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

std::vector<uint8_t> weak_calls;

void CountMakeWeak(v8bridge::V8Isolate, void*, v8bridge::V8Object, uint8_t weak) { weak_calls.push_back(weak); }

class HandlesTest : public BindingTest {
protected:
  void SetUp() override {
    fMakeWeak = &CountMakeWeak;
    BindingTest::SetUp();
    weak_calls.clear();
  }
  // Another context whose switches are counted too.
  std::unique_ptr<Tv8Context> CountedContext() {
    return std::make_unique<Tv8Context>(BindingProcess::engine, false, nullptr, Environment().AppsRootDir(),
                                        &CountMakeWeak);
  }
};

}  // namespace

TEST_F(HandlesTest, StrongAndWeakRequestsAreCounted) {
  RefPtr<Tv8JsObject> obj = Tv8JsObject::New(context_.get());
  Tv8ObjectHelper::MakeStrong(obj.get());
  EXPECT_EQ(obj->js_strong_counter(), 1);
  Tv8ObjectHelper::MakeWeak(obj.get());
  Tv8ObjectHelper::MakeWeak(obj.get());
  EXPECT_EQ(obj->js_strong_counter(), 0);
  // One call each way: strong when the count left 0, weak when it came back to 0.
  EXPECT_EQ(weak_calls, (std::vector<uint8_t>{0, 1}));
}

TEST_F(HandlesTest, StrongRequestWithoutAnInstanceOnlyCounts) {
  RefPtr<Tv8JsObject> obj(New<Tv8JsObject>(context_.get(), nullptr, 302));
  Tv8ObjectHelper::MakeStrong(obj.get());
  Tv8ObjectHelper::MakeStrong(obj.get());
  EXPECT_EQ(obj->js_strong_counter(), 2);
  Tv8ObjectHelper::MakeWeak(obj.get());
  EXPECT_EQ(obj->js_strong_counter(), 1);
  EXPECT_TRUE(weak_calls.empty());
}

TEST_F(HandlesTest, RequestsOfTheLayersBelowReachTheEngine) {
  // Records and the strong dictionary ask Tv8Object itself; a context is their link.
  ASSERT_NE(TLiveScriptContexts::Link(context_.get(), context_->Id()), nullptr);
  RefPtr<Tv8JsObject> obj = Tv8JsObject::New(context_.get());
  Tv8Object* plain = obj.get();
  plain->MakeStrong();
  plain->MakeStrong();
  plain->MakeWeak();
  plain->MakeWeak();
  EXPECT_EQ(weak_calls, (std::vector<uint8_t>{0, 1}));
}

TEST_F(HandlesTest, HandleObjectsByTypeCode) {
  struct Case {
    const char* source;
    int32_t code;
  };
  const Case cases[] = {{"({})", 302},   {"(class A {})", 303},      {"Promise.resolve(1)", 305},
                        {"(() => 1)", 307}, {"[1, 2, 3]", 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A fresh cell of the value, as the library hands them out.
    velmoran::TCallContext call;
    call.InitCapturing(context_->Isolate(), context_->Handle());
    void* cell = nullptr;
    v8bridge::TArg arg{c.code, &cell, -1, nullptr};
    const std::u16string source = u"(" + std::u16string(c.source, c.source + std::strlen(c.source)) + u")";
    ASSERT_EQ(v8bridge::v8_eval_script(call.Raw(), u"h.js", source.c_str(), &arg), 1);
    ASSERT_NE(cell, nullptr);
    RefPtr<Tv8JsObject> handle = NewHandleObject(context_.get(), cell, c.code);
    EXPECT_EQ(handle->V8Type(), c.code);
    // An array handle travels as 518; the code's own Variant type (0x200C) is an array of Variants.
    const uint16_t type = c.code == 600 ? uint16_t{varJsArray} : TTypeHelper::GetVariantType(c.code);
    Variant v = Variant::FromInterface(RefPtr<IInterface>(static_cast<Tv8Object*>(handle.get())), type);
    EXPECT_EQ(TTypeHelper::GetV8Type(v.Type()), c.code);
    if (c.code == 600) {
      EXPECT_EQ(static_cast<TV8Array*>(handle.get())->Count(), 3u);
      EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8Object>(v), nullptr);  // 518 holds no object for it
    } else {
      EXPECT_EQ(TTypeHelper::VariantAsObject<Tv8JsObject>(v), handle.get());
    }
  }
}

TEST_F(HandlesTest, PromiseResolverRejectsWithTheText) {
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context_.get());
  RefPtr<Tv8Promise> promise = resolver->GetPromise();
  ASSERT_TRUE(promise);
  EXPECT_EQ(promise->V8Type(), 305);
  resolver->Reject("no luck");
  // Nobody waits for the promise: the loader's listener keeps the reason, and nothing ends.
  PumpUntil([&] { return EvalText("String(globalThis._LastUnhandledRejection !== undefined)") == "true"; });
  EXPECT_EQ(EvalText("_LastUnhandledRejection.message"), "no luck");
}

TEST_F(HandlesTest, AHandleThatOutlivesItsContextIsSwitchedNoMore) {
  // A handler kept strong by a native object that native code still holds when the
  // context goes: letting it go afterwards must not reach the freed context.
  std::unique_ptr<Tv8Context> other = CountedContext();
  RefPtr<Tv8JsObject> obj = Tv8JsObject::New(other.get());
  Tv8ObjectHelper::MakeStrong(obj.get());
  EXPECT_TRUE(Tv8Context::IsLive(other.get(), other->Id()));
  const Tv8Context* gone = other.get();
  const int32_t goneId = other->Id();
  other.reset();
  EXPECT_FALSE(Tv8Context::IsLive(gone, goneId));
  Tv8ObjectHelper::MakeWeak(obj.get());
  EXPECT_EQ(obj->js_strong_counter(), 0);
  EXPECT_EQ(obj->js_context(), nullptr);
  // Only the strong switch reached the engine.
  EXPECT_EQ(weak_calls, (std::vector<uint8_t>{0}));
  EXPECT_TRUE(Tv8Context::IsLive(context_.get(), context_->Id()));
}

TEST_F(HandlesTest, ANewContextAtAGoneContextsAddressIsNotTakenForIt) {
  // Two contexts made one after the other in the same place: the second sits exactly where
  // the first was, as a new context may when the allocator hands the freed block out again.
  alignas(Tv8Context) unsigned char place[sizeof(Tv8Context)];
  auto* first = new (place) Tv8Context(BindingProcess::engine, false, nullptr, root_, &CountMakeWeak);
  const int32_t firstId = first->Id();
  // A native object shown to the first context's scripts (a record, say), still held by
  // native code when that context goes. Its cell is never touched: the engine's switch is
  // the test's.
  int cell = 0;
  RefPtr<Tv8Object> held(New<Tv8Object>(first, &cell));
  EXPECT_EQ(held->js_context_id(), firstId);
  first->~Tv8Context();

  auto* second = new (place) Tv8Context(BindingProcess::engine, false, nullptr, root_, &CountMakeWeak);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(place));
  EXPECT_NE(second->Id(), firstId);
  EXPECT_FALSE(Tv8Context::IsLive(second, firstId));
  EXPECT_TRUE(Tv8Context::IsLive(second, second->Id()));
  EXPECT_EQ(Tv8Context::LiveId(second), second->Id());

  // The object's strong request is refused: nothing reaches the second context, and the
  // object lets go of the pointer.
  held->MakeStrong();
  EXPECT_TRUE(weak_calls.empty());
  EXPECT_EQ(held->js_context(), nullptr);
  EXPECT_EQ(held->js_context_id(), 0);
  EXPECT_EQ(held->js_strong_counter(), 1);

  // An object of the second context is switched as before.
  RefPtr<Tv8Object> current(New<Tv8Object>(second, &cell));
  current->MakeStrong();
  EXPECT_EQ(weak_calls, (std::vector<uint8_t>{0}));
  current = nullptr;
  held = nullptr;
  second->~Tv8Context();
  EXPECT_EQ(Tv8Context::LiveId(reinterpret_cast<const Tv8Context*>(place)), 0);
}

TEST_F(HandlesTest, HandlesLetGoOfTheirScriptValuesWhenTheirContextGoes) {
  // Native code (arguments, records, commands, caches) may hold script values past their
  // context and past the engine: the context empties them before it goes, so that letting
  // them go later reaches nothing of the engine.
  std::unique_ptr<Tv8Context> other = CountedContext();
  std::vector<RefPtr<Tv8JsObject>> held = {
      Tv8JsObject::New(other.get()),
      RefPtr<Tv8JsObject>(TV8Array::New(other.get(), 600, 3).get()),
      RefPtr<Tv8JsObject>(Tv8PromiseResolver::New(other.get()).get()),
  };
  RefPtr<Tv8JsObject> kept = Tv8JsObject::New(context_.get());
  for (const auto& handle : held) ASSERT_NE(handle->js_instance(), nullptr);
  other.reset();
  for (const auto& handle : held) {
    EXPECT_EQ(handle->js_instance(), nullptr);
    EXPECT_EQ(handle->js_context(), nullptr);
  }
  EXPECT_EQ(static_cast<TV8Array*>(held[1].get())->Count(), 0u);
  held.clear();
  // The handles of another context keep theirs.
  EXPECT_NE(kept->js_instance(), nullptr);
  EXPECT_EQ(kept->js_context(), context_.get());
}
