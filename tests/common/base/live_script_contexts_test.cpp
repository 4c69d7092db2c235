// The live script contexts: an object reaches its context's link only while the context at
// its address is the one it noted, and forgets a gone one; member access goes the same way.
#include "common/base/live_script_contexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/v8_object.h"
#include "platform/exception.h"
#include "support/fake_script_binding.h"

using namespace velmoran;
using velmoran::test::FakeScriptBinding;

namespace {

class TScriptable : public Tv8Object {};

}  // namespace

TEST(LiveScriptContextsTest, AContextIsFoundUnderItsAddressAndId) {
  std::optional<FakeScriptBinding> context(std::in_place);
  Tv8Context* address = context->Context();
  const TLiveScriptContext live = TLiveScriptContexts::Find(address);
  ASSERT_NE(live.id, 0);
  EXPECT_NE(live.link, nullptr);
  EXPECT_EQ(TLiveScriptContexts::Link(address, live.id), live.link);
  struct Case {
    const char* what;
    const Tv8Context* context;
    int32_t id;
  };
  const Case refused[] = {
      {"another id", address, live.id + 1},
      {"id 0", address, 0},
      {"another address", reinterpret_cast<const Tv8Context*>(0x10), live.id},
      {"null", nullptr, live.id},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TLiveScriptContexts::Link(c.context, c.id), nullptr);
  }
  EXPECT_EQ(TLiveScriptContexts::Find(nullptr).id, 0);
  context.reset();
  EXPECT_EQ(TLiveScriptContexts::Find(address).id, 0);
  EXPECT_EQ(TLiveScriptContexts::Link(address, live.id), nullptr);
  EXPECT_THROW(TLiveScriptContexts::Enter(address, 0, nullptr), EAssertionFailed);
}

TEST(LiveScriptContextsTest, AnObjectReachesOnlyTheContextItNoted) {
  FakeScriptBinding context;
  RefPtr<TScriptable> obj(New<TScriptable>());
  context.Attach(obj.get());
  EXPECT_EQ(obj->js_context_id(), TLiveScriptContexts::Find(context.Context()).id);
  obj->MakeStrong();
  obj->SetScriptMember("title", Variant("first"));
  EXPECT_EQ(obj->GetScriptMember("title").AsString(), "first");
  EXPECT_EQ(context.Switches({{obj.get(), "o"}}), (std::vector<std::string>{"+o"}));

  // Another context entered at the same address is not the object's: the switch does not
  // reach it, the object forgets the pointer and member access raises.
  const TLiveScriptContext noted = TLiveScriptContexts::Find(context.Context());
  FakeScriptBinding other;
  TLiveScriptContexts::Enter(context.Context(), noted.id - 1000, TLiveScriptContexts::Find(other.Context()).link);
  EXPECT_THROW(obj->GetScriptMember("title"), EAssertionFailed);
  obj->MakeWeak();
  EXPECT_EQ(obj->js_context(), nullptr);
  EXPECT_EQ(obj->js_context_id(), 0);
  EXPECT_EQ(obj->js_strong_counter(), 0);
  EXPECT_TRUE(other.switches.empty());
  EXPECT_EQ(context.Switches({{obj.get(), "o"}}), (std::vector<std::string>{"+o"}));
  TLiveScriptContexts::Enter(context.Context(), noted.id, noted.link);
}

TEST(LiveScriptContextsTest, SessionSealAndFunctionQuestionsGoToTheNotedContext) {
  std::optional<FakeScriptBinding> context(std::in_place);
  TSessionBase session;
  context->session = &session;
  RefPtr<TScriptable> obj(New<TScriptable>());
  RefPtr<TScriptable> bare(New<TScriptable>());
  bare->js_context(context->Context());  // bound, no instance yet
  context->Attach(obj.get());
  context->members[{obj.get(), "run"}] = Variant::FromInterface(nullptr, varJsFunction);
  context->members[{obj.get(), "count"}] = Variant(3);

  EXPECT_EQ(obj->js_session(), &session);
  EXPECT_EQ(bare->js_session(), &session);
  EXPECT_TRUE(obj->FunctionExists("run"));
  EXPECT_FALSE(obj->FunctionExists("count"));
  EXPECT_FALSE(obj->FunctionExists("missing"));
  obj->Seal();
  bare->Seal();  // no instance: nothing to seal
  EXPECT_EQ(context->seals, (std::vector<Tv8Object*>{obj.get()}));

  // Without a context, or once the context went, there is no session and nothing to ask.
  RefPtr<TScriptable> unbound(New<TScriptable>());
  EXPECT_EQ(unbound->js_session(), nullptr);
  EXPECT_THROW(unbound->FunctionExists("run"), EAssertionFailed);
  unbound->Seal();
  context.reset();
  EXPECT_EQ(obj->js_session(), nullptr);
  EXPECT_THROW(obj->FunctionExists("run"), EAssertionFailed);
  obj->Seal();
}
