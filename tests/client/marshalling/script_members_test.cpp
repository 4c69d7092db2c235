// Member access by name that the layers below the binding use (Tv8Object::GetScriptMember
// and SetScriptMember, behind a record's GetJSValueByName and SetJSValueByName), on a live
// context.
#include <gtest/gtest.h>

#include <string>

#include "client/marshalling/script_calls.h"
#include "marshalling_fixture.h"
#include "support/class_model_helpers.h"
#include "support/test_records.h"

using namespace velmoran;
using namespace velmoran::test;

class ScriptMembersTest : public MarshallingTest {};

TEST_F(ScriptMembersTest, MembersOfAScriptObjectAsVariants) {
  RefPtr<Tv8JsObject> obj = Tv8JsObject::New(context_.get());
  Tv8Object* plain = obj.get();
  plain->SetScriptMember("title", Variant("first"));
  obj->Set<int32_t>("count", 7);
  EXPECT_EQ(plain->GetScriptMember("title").AsString(), "first");
  const Variant count = plain->GetScriptMember("count");
  EXPECT_EQ(count.Type(), varInteger);
  EXPECT_EQ(count.AsInt64(), 7);
  EXPECT_TRUE(plain->GetScriptMember("missing").IsEmpty());
}

TEST_F(ScriptMembersTest, RecordValuesByNameReachItsScriptObject) {
  ListFields fields;
  RefPtr<TListRecord> record(New<TListRecord>(nullptr, &fields.list, nullptr));
  // Without a context the record cannot have a script object.
  EXPECT_EQ(ThrownMessage([&] { record->GetJSValueByName("title"); }),
            "TListRecord instance does not have JS equivalent and no class template or js context, therefore js calls "
            "are not possible");
  // With one, its class must be shown to scripts to get a script object made.
  record->js_context(context_.get());
  EXPECT_EQ(ThrownMessage([&] { record->SetJSValueByName("title", Variant("x")); }),
            "TListRecord class is not published to javascript environment.");
  // A script object lent by a handle stands in for the one its class would make.
  RefPtr<Tv8JsObject> twin = Tv8JsObject::New(context_.get());
  record->js_instance(twin->js_instance());
  record->SetJSValueByName("title", Variant("first"));
  twin->Set<std::string>("code", "c1");
  EXPECT_EQ(twin->GetScriptMember("title").AsString(), "first");
  EXPECT_EQ(record->GetJSValueByName("code").AsString(), "c1");
  record->js_instance(nullptr);  // the handle owns the cell
}
