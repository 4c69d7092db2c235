/*
 * Checks how attributes and attribute lists keep values and report changes. A recorder subscribes
 * to an attribute and collects change codes, which the tests compare in exact order, so an extra
 * or missing notice fails them. The list tests also follow notices from a member to the list's
 * parent attribute, and check read-only refusal, swapping and the JSON text. The log list is
 * tested in both of its text forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/base/base_error.h"
#include "common/model/attributes.h"
#include "support/class_model_helpers.h"

using namespace velmoran;

namespace {

// Records the change codes an attribute receives, with the related attribute's name.
struct TRecorder {
  std::vector<std::pair<int32_t, std::string>> Codes;
  // The recorder's address is the handler's key and is also captured by the lambda. The recorder
  // must therefore stay in place and outlive any further change to the attribute, unless the
  // handler is removed first.
  void Watch(IAttribute* attribute) {
    attribute->OnChange(this, [this](IAttribute*, int32_t code, IAttribute* related) {
      Codes.emplace_back(code, related ? related->GetName() : std::string());
    });
  }
};

using Codes = std::vector<std::pair<int32_t, std::string>>;

}  // namespace

// Pins the type derived from each kind of variant. Integers up to int32_t give dtInteger, while
// uint32_t already gives dtLargeint. An empty and a null variant both give dtSpec.
TEST(Attribute, TypeFromVariant) {
  const struct {
    Variant value;
    TFieldDataType type;
  } cases[] = {
      {Variant(int32_t{5}), dtInteger},     {Variant(int16_t{5}), dtInteger},   {Variant(uint8_t{5}), dtInteger},
      {Variant(uint32_t{5}), dtLargeint},   {Variant(int64_t{5}), dtLargeint},  {Variant(1.5f), dtFloat},
      {Variant(1.5), dtDouble},             {Variant(true), dtBoolean},         {Variant("x"), dtVarString},
      {Variant::FromDate(45000.5), dtDateTime}, {Variant(), dtSpec},            {Variant::Null(), dtSpec},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeFromVariant(c.value), c.type) << c.value.VarType();
}

TEST(Attribute, SettersSendTheirCodes) {
  RefPtr<TAttribute> a(New<TAttribute>());
  TRecorder recorder;
  recorder.Watch(a.get());
  a->SetName("Amount");
  a->SetName("AMOUNT");  // letter case alone is not stored
  EXPECT_EQ(a->GetName(), "Amount");
  a->SetLabel("Amount");
  a->SetLabel("Amount");
  a->SetValue(Variant(5));
  EXPECT_EQ(a->GetType(), dtInteger);
  a->SetValue(Variant(5));
  a->SetValue(Variant("text"));
  EXPECT_EQ(a->GetType(), dtInteger) << "the type is set once";
  a->SetType(dtVarString);
  a->SetOldValue(Variant(1));
  // Ten setter calls leave five codes. The name in other letter case, the repeated label and the
  // repeated 5 send nothing, and neither does SetOldValue. The first value also sets the type, but
  // acType comes only from the explicit SetType.
  EXPECT_EQ(recorder.Codes, (Codes{{acName, ""}, {acLabel, ""}, {acValue, ""}, {acValue, ""}, {acType, ""}}));

  EXPECT_THROW(a->OnChange(&recorder, [](IAttribute*, int32_t, IAttribute*) {}), EClientError)
      << "a second handler for the same target";
  // A null handler removes the one registered for that target.
  a->OnChange(&recorder, nullptr);
  a->SetLabel("Other");
  EXPECT_EQ(recorder.Codes.size(), 5u) << "the removed handler hears nothing";
}

TEST(Attributes, AddDeleteAndChildNotices) {
  RefPtr<TAttribute> parent(New<TAttribute>("Address", Variant()));
  RefPtr<TAttributes> list(New<TAttributes>());
  // The parent must be linked before the first Add for it to hear acChildAdded.
  list->SetParentAttribute(parent.get());
  TRecorder parentRecorder;
  parentRecorder.Watch(parent.get());
  int listChanges = 0;
  list->OnChange(&listChanges, [&](IAttributes*) { ++listChanges; });

  RefPtr<TAttribute> street(New<TAttribute>("Street", Variant("Main")));
  TRecorder streetRecorder;
  streetRecorder.Watch(street.get());
  list->Add(street.get());
  // One Add is heard in three places: the member gets acAdded without a related attribute, the
  // parent gets acChildAdded with the member's name, and the list's own handler runs once.
  EXPECT_EQ(streetRecorder.Codes, (Codes{{acAdded, ""}}));
  EXPECT_EQ(parentRecorder.Codes, (Codes{{acChildAdded, "Street"}}));
  EXPECT_EQ(street->GetParent().get(), static_cast<IAttributes*>(list.get()));
  EXPECT_EQ(listChanges, 1);

  list->Add("City", Variant("Springfield"));
  // Lookup by name ignores letter case, while the stored name keeps its spelling.
  EXPECT_EQ(list->IndexOf("CITY"), 1);
  EXPECT_EQ(list->Get("city")->GetName(), "City");
  // Deleting an unknown name does nothing and does not throw.
  list->Delete("missing");
  EXPECT_EQ(list->Count(), 2);

  // The two Add calls may have set the flag already, so it is cleared first to tie the next check
  // to the value change.
  list->IsModified(false);
  list->Set("City", Variant("Shelbyville"));
  EXPECT_TRUE(list->IsModified()) << "a member's value change marks the list";

  list->Delete(street.get());
  EXPECT_EQ(streetRecorder.Codes.back().first, acDeleted);
  EXPECT_EQ(parentRecorder.Codes.back(), (std::pair<int32_t, std::string>{acChildDeleted, "Street"}));
  EXPECT_EQ(street->GetParent(), nullptr);
  street->SetValue(Variant("Elm"));  // a deleted attribute changes on its own
  EXPECT_EQ(list->Count(), 1);

  // The returned reference keeps the attribute after it has left the list.
  RefPtr<IAttribute> city = list->Detach(list->Get(0).get());
  ASSERT_TRUE(city);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(city->GetParent(), nullptr);
  // The three codes are the additions of Street and City and the deletion of Street. The value
  // change of City and the Detach add none.
  EXPECT_EQ(parentRecorder.Codes.size(), 3u) << "Detach sends no delete notices";
}

TEST(Attributes, ReadOnlyRefusesAdditions) {
  RefPtr<TAttributes> list(New<TAttributes>());
  list->Add("A", Variant(1));
  list->SetReadOnly(true);
  // Each of the four ways to add names an attribute that the list does not have yet. The same
  // calls on an existing name would be updates, which stay allowed.
  const std::vector<std::function<void()>> additions = {
      [&] { list->Add("B", Variant(2)); },
      [&] { list->AddOrUpdate("B", Variant(2), Variant()); },
      [&] { list->Set("B", Variant(2)); },
      [&] { list->FromString(R"([{"name":"B","value":2}])"); },
  };
  for (const auto& add : additions)
    EXPECT_EQ(test::ThrownMessage(add), "Cannot add attribute, Attributes list is in ReadOnly state");
  ASSERT_EQ(list->Count(), 1) << "a refused read leaves the list as it was";
  // The third argument is the old value, read back below as 1 next to the new value 3.
  list->AddOrUpdate("A", Variant(3), Variant(1));
  EXPECT_EQ(list->Value("a").AsInteger(), 3) << "updates pass";
  EXPECT_EQ(list->Get("A")->GetOldValue().AsInteger(), 1);

  RefPtr<TAttributes> copy(New<TAttributes>());
  // Assign copies the read-only state too, and the copy still receives its members. The second
  // Assign meets a list that is already read-only and throws.
  copy->Assign(list.get());
  EXPECT_TRUE(copy->GetReadOnly());
  EXPECT_EQ(copy->Value("A").AsInteger(), 3);
  RefPtr<TAttributes> other(New<TAttributes>());
  other->Add("Z", Variant(0));
  EXPECT_THROW(copy->Assign(other.get()), EClientError);
  EXPECT_EQ(copy->Value("A").AsInteger(), 3) << "a refused Assign leaves the list as it was";
}

TEST(Attributes, SwapEmptyAndText) {
  RefPtr<TAttributes> list(New<TAttributes>());
  RefPtr<IAttribute> a = list->Add("A", Variant(1));
  RefPtr<IAttribute> b = list->Add("B", Variant("x"));
  // Swap takes either two members or two positions; the second call undoes the first.
  list->Swap(a.get(), b.get());
  EXPECT_EQ(list->IndexOf(a.get()), 1);
  list->Swap(0, 1);
  EXPECT_EQ(list->IndexOf(a.get()), 0);
  RefPtr<TAttribute> outsider(New<TAttribute>("C", Variant()));
  EXPECT_THROW(list->Swap(a.get(), outsider.get()), EListError);
  // The cast picks the pointer overload of IndexOf, since a bare null would not say whether a name
  // or an attribute is meant.
  EXPECT_EQ(list->IndexOf(static_cast<IAttribute*>(nullptr)), -1);

  const std::string text = list->ToString();
  EXPECT_EQ(text, R"([{"name":"A","value":1},{"name":"B","value":"x"}])");
  RefPtr<TAttributes> back(New<TAttributes>());
  back->FromString(text);
  EXPECT_EQ(back->ToString(), text);

  // Empty clears the values.
  list->Empty();
  EXPECT_TRUE(list->Value("A").IsEmpty());
}

TEST(LogAttributes, ItemsFormAndBareArray) {
  RefPtr<TLogAttributes> log(New<TLogAttributes>());
  log->SetLogID("L1");
  log->Add("A", Variant(1));
  log->Add("B", Variant(2));
  const std::string full = log->ToString();
  // The search from position 0 makes this a check of the beginning of the text.
  EXPECT_EQ(full.rfind(R"({"items":[)", 0), 0u) << full;
  EXPECT_NE(full.find(R"("logID":"L1")"), std::string::npos) << full;
  EXPECT_EQ(full.find("masterLogID"), std::string::npos) << "empty values are left out";
  // The argument true asks for the bare array, which carries the members but not the log ID.
  const std::string bare = log->ToString(true);
  EXPECT_EQ(bare, R"([{"name":"A","value":1},{"name":"B","value":2}])");
  EXPECT_FALSE(log->_IsSimpleList()) << "the flag is back to false";

  RefPtr<TLogAttributes> back(New<TLogAttributes>());
  back->FromString(full);
  EXPECT_EQ(back->GetLogID(), "L1");
  EXPECT_EQ(back->Count(), 2);
  // The bare form must be announced with true when reading as well. The count stays 2 because
  // reading replaces the earlier members.
  back->FromString(bare, true);
  EXPECT_EQ(back->Count(), 2);
}
