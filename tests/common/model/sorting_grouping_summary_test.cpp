/*
 * Pins down how the sorting, grouping, summary and filtering models handle a repeated Add, the
 * modified flag, copying through Assign, and their text form. Each test makes its own objects, so
 * no state passes between tests. Sorting finds an entry ignoring case and marks itself only on a
 * real change, while grouping and summary compare names exactly. Most tests clear the modified
 * flag just before the call of interest, because the setup calls may already have set it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/filtering.h"
#include "common/model/grouping.h"
#include "common/model/sorting.h"
#include "common/model/summary.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/stream.h"

using namespace velmoran;

TEST(Sorting, AddUpdatesAnEntryInPlaceIgnoringCase) {
  RefPtr<TSorting> s(New<TSorting>());
  int changes = 0;
  // The lambda captures s by reference, so the list holds no counted reference to itself through
  // its own callback.
  s->SetOnChange([&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(s.get()));
    ++changes;
  });
  s->Add("C1", "Name", "asc");
  s->Add("Other", "desc");
  EXPECT_TRUE(s->IsModified());
  s->IsModified(false);
  // Zeroed so that only notifications from the update below are counted, not those of the two
  // setup calls.
  changes = 0;
  RefPtr<ISortingItem> item = s->Add("NAME", "desc");
  ASSERT_EQ(s->Count(), 2);
  EXPECT_EQ(s->Get(0), item) << "the entry keeps its position";
  EXPECT_EQ(item->GetField(), "NAME");
  EXPECT_EQ(item->GetSort(), "desc");
  EXPECT_EQ(item->GetDataClass(), "") << "the short Add empties the data class";
  EXPECT_TRUE(s->IsModified());
  // One notification for each value that differs: data class C1 to empty, field Name to NAME, sort
  // asc to desc.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(s->Exists("name"));
  EXPECT_EQ(s->Get("OTHER"), s->Get(1));
  EXPECT_EQ(s->Get("missing"), nullptr);

  s->IsModified(false);
  // All three values already match the stored entry, so this Add reaches it and leaves the flag
  // clear.
  s->Add("NAME", "desc");
  EXPECT_FALSE(s->IsModified()) << "nothing changed";
  s->Clear();
  EXPECT_EQ(s->Count(), 0);
  EXPECT_FALSE(s->IsModified()) << "Clear does not mark";
}

TEST(Sorting, AssignAndText) {
  RefPtr<TSorting> src(New<TSorting>());
  src->Add("Cls", "A", "asc");
  src->Add("B", "desc");
  RefPtr<TSorting> dst(New<TSorting>());
  dst->Assign(src.get());
  ASSERT_EQ(dst->Count(), 2);
  EXPECT_EQ(dst->Get(0)->GetDataClass(), "Cls");
  EXPECT_TRUE(dst->IsModified()) << "adding the items marked the list";
  // Both flags are cleared so that the mark seen after the second Assign can come neither from the
  // source nor from the first copy.
  src->IsModified(false);
  dst->IsModified(false);
  dst->Assign(src.get());
  EXPECT_TRUE(dst->IsModified()) << "the cleared list is refilled through Add";

  const std::string text = src->ToString();
  // The second entry has no data class, and its key is left out rather than written as an empty
  // string.
  EXPECT_EQ(text, R"([{"dataClass":"Cls","field":"A","sort":"asc"},{"field":"B","sort":"desc"}])");
  RefPtr<TSorting> back(New<TSorting>());
  back->FromString(text);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Get(1)->GetSort(), "desc");
  EXPECT_TRUE(back->IsModified()) << "items read from text pass through the setters";

  RefPtr<ISortingItem> item = back->Get(0);
  // Assigning null empties the item instead of failing.
  item->Assign(nullptr);
  EXPECT_EQ(item->GetField(), "");
  EXPECT_EQ(item->GetSort(), "");
}

TEST(Grouping, ExactNamesAndModifiedFlag) {
  RefPtr<TGrouping> g(New<TGrouping>());
  g->Add("Field");
  g->IsModified(false);
  g->Add("Field");
  EXPECT_EQ(g->Count(), 1);
  EXPECT_TRUE(g->IsModified()) << "Add marks even when nothing changed";
  g->Add("FIELD");
  EXPECT_EQ(g->Count(), 2) << "names are compared exactly";
  EXPECT_FALSE(g->Exists("field"));
  EXPECT_TRUE(g->Exists("FIELD"));

  // The data class is set on the source so that the empty one in the copy shows that Assign drops
  // it, while the text form further down keeps it.
  g->Get(0)->SetDataClass("Cls");
  RefPtr<TGrouping> copy(New<TGrouping>());
  // With the source unmarked the copy ends unmarked too, although two items were just put into it.
  // Sorting behaves the other way round: there a refill through Assign marks the target.
  g->IsModified(false);
  copy->Assign(g.get());
  EXPECT_EQ(copy->Count(), 2);
  EXPECT_FALSE(copy->IsModified()) << "the source's flag is copied";
  EXPECT_EQ(copy->Get(0)->GetDataClass(), "") << "data classes are not copied";

  TMemoryStream stream;
  g->SaveToStream(&stream);
  EXPECT_EQ(stream.ToString(), R"([{"dataClass":"Cls","field":"Field"},{"field":"FIELD"}])");
  // Rewinds to the start so that the load reads the whole text just written.
  stream.SetPosition(0);
  RefPtr<TGrouping> back(New<TGrouping>());
  back->LoadFromStream(&stream);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Get(0)->GetDataClass(), "Cls");
}

TEST(Summary, DefaultsAndEmptyTexts) {
  RefPtr<TSummary> s(New<TSummary>());
  // On a new entry an empty kind becomes sum and an empty position becomes footer.
  RefPtr<ISummaryItem> item = s->Add("Amount", "", "", "#,##0");
  EXPECT_EQ(item->GetKind(), "sum");
  EXPECT_EQ(item->GetPosition(), "footer");
  s->Add("Amount", "avg", "header", "");
  // The third Add passes empty kind and position, so avg and header from the second stay, while
  // the format it does give replaces the old one.
  s->Add("Amount", "", "", "0.00");
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ(item->GetKind(), "avg") << "an empty kind keeps the stored one";
  EXPECT_EQ(item->GetPosition(), "header");
  EXPECT_EQ(item->GetFormat(), "0.00");
  EXPECT_FALSE(s->Exists("amount")) << "names are compared exactly";

  item->Assign(nullptr);
  EXPECT_EQ(item->GetPosition(), "footer");
  // The reset restores footer for the position but leaves the kind empty: the sum default is
  // applied by Add, not by Assign.
  EXPECT_EQ(item->GetKind(), "");
  EXPECT_EQ(item->GetField(), "");
}

TEST(Summary, TextLeavesOutEmptyValues) {
  RefPtr<TSummary> s(New<TSummary>());
  // An entry without a field is accepted and still gets the two defaults, so its text holds kind
  // and position instead of being an empty object.
  s->Add("", "", "", "");
  s->Add("Cls", "Total", "count", "header", "0");
  EXPECT_EQ(s->ToString(),
            R"([{"kind":"sum","position":"footer"},)"
            R"({"dataClass":"Cls","field":"Total","kind":"count","position":"header","format":"0"}])");
  RefPtr<TSummary> back(New<TSummary>());
  back->FromString(s->ToString());
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Get(1)->GetKind(), "count");

  RefPtr<TSummary> copy(New<TSummary>());
  copy->Assign(s.get());
  EXPECT_EQ(copy->Get(1)->GetDataClass(), "") << "data classes are not copied";
  EXPECT_EQ(copy->Get(1)->GetKind(), "count");
}

TEST(Filtering, PlainAccessors) {
  RefPtr<TFiltering> f(New<TFiltering>());
  f->SetField("Amount");
  f->SetOperator(coGreaterThan);
  f->SetValue(Variant(10));
  EXPECT_EQ(f->GetField(), "Amount");
  EXPECT_EQ(f->GetOperator(), coGreaterThan);
  EXPECT_EQ(f->GetValue(), Variant(10));
}

TEST(Filtering, TextFormWritesTheOperatorKeyword) {
  RefPtr<TFiltering> f(New<TFiltering>());
  f->SetField("Amount");
  f->SetOperator(coGreaterThan);
  f->SetValue(Variant(10));
  constexpr TSerializationOptions wire = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;
  EXPECT_EQ(ObjectToString(f.get(), wire), R"({"field":"Amount","operator":"greater than","value":10})");
  // coEqual is ordinal 0 without a declared default: the wire options leave it out and
  // the reader's reset gives coEqual back.
  f->SetOperator(coEqual);
  RefPtr<TFiltering> back(New<TFiltering>());
  // Preset to another operator so that coEqual after the read can only come from the reader, not
  // from the initial state of a new object.
  back->SetOperator(coIn);
  StringToObject(ObjectToString(f.get(), wire), back.get(), soPreferText | soJSON);
  EXPECT_EQ(back->GetOperator(), coEqual);
  // Reads into the same object again, this time with the keyword present, to show the way back
  // from keyword to operator.
  StringToObject(R"({"field":"X","operator":"like","value":"a%"})", back.get(), soPreferText | soJSON);
  EXPECT_EQ(back->GetOperator(), coLike);
  EXPECT_EQ(back->GetValue(), Variant("a%"));
}
