/*
 * Checks access rights from the bottom up: sets of right codes written as comma-separated text,
 * the table of rights that a data class offers, and the evaluation of an access list for a
 * grantee. The tables are built from a fake data class by Init, and the security under test gets
 * its access list and the group membership from the test. Load reads the list, whose entries are
 * matched by the grantee's name or groups; codes that stand for a group are expanded through the
 * table, and denied rights are left out of the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/rights.h"
#include "common/serialization/serialization_helpers.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using velmoran::test::TFakeDataClass;
using velmoran::test::TFakeGrantee;

namespace {

// A security whose ACL and group membership are given directly.
class TTestSecurity : public TSecurity {
public:
  TTestSecurity(TRightInfos* rights, IGrantee* grantee, std::string acl, TSecurity* parent = nullptr)
      : TSecurity(parent, rights, grantee), AclText(std::move(acl)) {
    // Load has to be called from this body: while the base constructor runs, AclText does not
    // exist yet and a virtual call would not reach the Acl() of this class.
    Load();
  }
  bool IsMemberOf(IGrantee* grantee, const std::string& name) override {
    // A grantee of another type gives null in the cast and then counts as a member of nothing.
    auto* fake = dynamic_cast<TFakeGrantee*>(grantee);
    return fake && fake->Groups.count(name) > 0;
  }
  std::string Acl() override { return AclText; }
  // Public so that a test can replace the list; it calls Load afterwards to have the new text
  // read.
  std::string AclText;
};

RefPtr<TRightInfos> TableFor(const std::string& cls, bool document = false) {
  RefPtr<TFakeDataClass> dataClass(New<TFakeDataClass>(cls, "Order"));
  // Set before Init, because the table is filled there: DOCS gets its file rights, fw to fp,
  // through this flag.
  dataClass->Document = document;
  RefPtr<TRightInfos> table(New<TRightInfos>());
  table->Init(dataClass.get());
  return table;
}

// Keeps the table's order, so comparing the result checks the positions as well as the codes.
std::vector<std::string> Codes(const TRightInfos& table) {
  std::vector<std::string> codes;
  for (int32_t i = 0; i < table.Count(); ++i) codes.push_back(table.Get(i)->Right());
  return codes;
}

}  // namespace

TEST(Rights, ListOperations) {
  // Results keep the order of first appearance in the left operand, with new codes behind: "c,w"
  // plus "w,d,c,x" is "c,w,d,x". Empty items between commas are skipped, and taking codes away
  // also drops a repeated one, so that "c,w,w,fw,d" without "fw,d" leaves a single w.
  const struct {
    TRights result;
    const char* expected;
  } cases[] = {
      {TRights("c,w") + TRights("w,d,c,x"), "c,w,d,x"},
      {TRights("c,") + std::string_view("w"), "c,w"},
      {TRights("c") + std::string_view(""), "c"},
      {TRights("c,w,w,fw,d") - TRights("fw,d"), "c,w"},
      {TRights("c,w,x") - std::string_view("w"), "c,x"},
      {TRights(",c,,w,").Intersect(TRights("w,x,c")), "c,w"},
      {TRights::FromArray({"c", "w", "c", "d"}), "c,w,d"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.ToString(), c.expected);

  EXPECT_FALSE(TRights("fw,c").Have("w")) << "codes match whole items";
  EXPECT_FALSE(TRights(" w").Have("w")) << "blanks are kept";
  EXPECT_TRUE(TRights(",c,,w,").Have("w"));
  EXPECT_TRUE(TRights("c,w").CheckAny({"x", "w"}));
  EXPECT_EQ(TRights(",c,,w,").ToArray(), (std::vector<std::string>{"c", "w"}));
  // Equality ignores the order, although ToString shows it.
  EXPECT_TRUE(TRights("c,w") == TRights("w,c"));
  EXPECT_FALSE(TRights("c,w") == TRights("c,x"));
  EXPECT_TRUE(TRights::IsRightsGroup("Full"));
  EXPECT_FALSE(TRights::IsRightsGroup("full"));
  EXPECT_FALSE(TRights::IsRightsGroup(""));
  EXPECT_TRUE(TRights::Empty.IsClear());
}

TEST(RightInfos, TablesPerClassKindWithFullFirst) {
  // The document flag alone does not bring the file rights: SYS$APP has it set and gets none of
  // them, and it has x where ORDERS has f.
  const struct {
    const char* cls;
    bool document;
    std::vector<std::string> codes;
  } cases[] = {
      {"ORDERS", false, {"Full", "c", "w", "d", "f", "m", "o"}},
      {"SYS$APP", true, {"Full", "c", "w", "d", "x", "m", "o"}},
      {"SYS$GRANTEE", false, {"Full", "c", "w", "d", "sql", "spl", "m", "o", "s", "p"}},
      {"DOCS", true, {"Full", "c", "w", "d", "f", "m", "o", "fw", "fa", "fc", "fd", "fe", "fi", "fp"}},
  };
  for (const auto& c : cases) {
    RefPtr<TRightInfos> table = TableFor(c.cls, c.document);
    EXPECT_EQ(Codes(*table), c.codes) << c.cls;
    TRights rest;
    // Starts at 1 to leave out "Full": the maximum is the list of single rights and does not
    // contain the group that stands for them.
    for (size_t i = 1; i < c.codes.size(); ++i) rest = rest + std::string_view(c.codes[i]);
    EXPECT_EQ(table->MaximumRights().ToString(), rest.ToString()) << c.cls;
    EXPECT_EQ(table->Get(0)->Label(), "Full rights");
  }
  RefPtr<TRightInfos> orders = TableFor("ORDERS");
  EXPECT_EQ(orders->Get(1)->Label(), "Create Order");
  EXPECT_EQ(orders->Get(4)->Label(), "Finalize Order");

  RefPtr<TRightInfos> bad(New<TRightInfos>());
  // MaximumRights relies on "Full" being the first entry. A table starting with another right
  // fails the assertion, and so does an empty one.
  bad->Add("Create", "c");
  EXPECT_THROW(bad->MaximumRights(), EAssertionFailed);
  bad->Clear();
  EXPECT_THROW(bad->MaximumRights(), EAssertionFailed);
}

TEST(RightInfos, AdditionalRightsAndGroupExpansion) {
  RefPtr<TFakeDataClass> cls(New<TFakeDataClass>("ORDERS", "Order"));
  // The additions have to be there before Init runs, which puts them behind the standard rights
  // and into what "Full" covers.
  TRightInfos* extra = cls->GetDefinition()->RightsAdditional();
  extra->Add("Approve", "ap");
  extra->Add("Approvers", "Approvers", TRights("ap,Review"));
  extra->Add("Review", "Review", TRights("rv,Approvers"));  // a cycle back to Approvers
  RefPtr<TRightInfos> table(New<TRightInfos>());
  table->Init(cls.get());
  EXPECT_EQ(Codes(*table).back(), "Review");
  EXPECT_TRUE(table->Get(0)->EffectiveRights().Have("ap"));
  // Approvers gives ap and then Review, which gives rv and points back to Approvers; that one is
  // being expanded already and adds nothing. Then c and the unknown name follow as they are.
  EXPECT_EQ(table->GetEffectiveRight(TRights("Approvers,c,Unknown")).ToString(), "ap,rv,c,Unknown")
      << "groups expand recursively, a cycle ends, unknown groups stay";

  RefPtr<TFakeGrantee> bob(New<TFakeGrantee>("bob"));
  TTestSecurity security(table.get(), bob.get(), "");
  // Condensing goes the other way: a code already covered by a group in the list is dropped,
  // wherever the group stands. So ap vanishes behind Approvers, while x, which no group covers,
  // remains.
  EXPECT_EQ(security.CondenseRights(TRights("Full,c,w")).ToString(), "Full");
  EXPECT_EQ(security.CondenseRights(TRights("c,Full")).ToString(), "Full");
  EXPECT_EQ(security.CondenseRights(TRights("ap,Approvers,x")).ToString(), "Approvers,x");
}

TEST(Security, EvaluatesTheAcl) {
  RefPtr<TRightInfos> table = TableFor("DOCS", true);
  RefPtr<TFakeGrantee> alice(New<TFakeGrantee>("alice", std::set<std::string>{"staff"}));
  // Entries are separated by semicolons, with a name before the colon and codes behind it; a minus
  // denies. Alice gets c and w from her own entry and fw through the group staff, and the
  // inherited right comes first in the effective list.
  TTestSecurity security(table.get(), alice.get(), "alice:c,w,-d;staff:fw");
  EXPECT_EQ(security.EffectiveAllowedRights(alice.get()).ToString(), "fw,c,w");
  EXPECT_EQ(security.EffectiveDeniedRights(alice.get()).ToString(), "d");
  EXPECT_EQ(security.AllowedRights(alice.get()).ToString(), "c,w");
  EXPECT_EQ(security.InheritedAllowedRights(alice.get()).ToString(), "fw");
  const struct {
    const char* right;
    // Of the two rights not held, d is denied by name, while fd is simply granted by no entry.
    bool held;
  } checks[] = {{"w", true}, {"fw", true}, {"d", false}, {"fd", false}};
  for (const auto& c : checks) EXPECT_EQ(security.CheckRight(c.right), c.held) << c.right;
  EXPECT_TRUE(security.CheckAnyRight({"d", "c"}));

  const struct {
    const char* acl;
    const char* grantee;
    const char* allowed;
    const char* denied;
  } entries[] = {
      {"root:c", "root", "Full", ""},
      {"bob:+c,,-x,", "bob", "c", "x"},
      {"bob:fw", "bob", "fw", ""},
      {"bob:w,fw", "bob", "w,fw", ""},
  };
  for (const auto& e : entries) {
    TTestSecurity s(table.get(), alice.get(), e.acl);
    const TAce ace = s.ACE(e.grantee);
    EXPECT_EQ(ace.Allow.ToString(), e.allowed) << e.acl;
    EXPECT_EQ(ace.Deny.ToString(), e.denied) << e.acl;
  }
  TTestSecurity root(table.get(), alice.get(), "root:c");
  // Allow keeps the group as "Full", whereas AllowEffective holds the single rights behind it.
  EXPECT_EQ(root.ACE("root").AllowEffective.ToString(), table->MaximumRights().ToString());

  RefPtr<TFakeGrantee> bob(New<TFakeGrantee>("bob"));
  TTestSecurity onlyFw(table.get(), bob.get(), "bob:fw");
  EXPECT_FALSE(onlyFw.CheckRight("w"));
  TTestSecurity both(table.get(), bob.get(), "bob:w,fw");
  EXPECT_TRUE(both.CheckRight("w"));
  EXPECT_TRUE(both.CheckRight("fw"));

  // A piece without a colon has no name, and the last semicolon leaves an empty piece behind it.
  // Both appear as empty names, so the result has as many entries as the text has pieces.
  TTestSecurity pieces(table.get(), bob.get(), "carol;bob:c;");
  EXPECT_EQ(pieces.GranteesInACL(), (std::vector<std::string>{"", "bob", ""}));
}

TEST(Security, AdministratorParentAndReload) {
  RefPtr<TRightInfos> table = TableFor("ORDERS");
  RefPtr<TFakeGrantee> admin(New<TFakeGrantee>("boss", std::set<std::string>{"staff"}, true));
  // The third argument of the grantee makes it an administrator, for whom the denials of its group
  // have no effect.
  TTestSecurity denied(table.get(), admin.get(), "staff:-c,-w");
  EXPECT_EQ(denied.EffectiveRights().ToString(), table->MaximumRights().ToString());
  EXPECT_TRUE(denied.CheckRight("c"));

  RefPtr<TFakeGrantee> bob(New<TFakeGrantee>("bob"));
  TTestSecurity parent(table.get(), bob.get(), "bob:c,-d");
  // The child adds its own w to the c of the parent, with the parent's right first. It is given a
  // plain pointer, so the parent is declared first and destroyed last.
  TTestSecurity child(table.get(), bob.get(), "bob:w", &parent);
  EXPECT_EQ(child.EffectiveRights().ToString(), "c,w");

  TTestSecurity reloaded(table.get(), bob.get(), "bob:c");
  EXPECT_TRUE(reloaded.CheckRight("c"));
  reloaded.AclText = "bob:w";
  reloaded.Load();
  EXPECT_FALSE(reloaded.CheckRight("c")) << "Load forgets the cached rights";
  EXPECT_TRUE(reloaded.CheckRight("w"));
}

// The security holds its rights table: the table's maker may let it go meanwhile (a data
// class making its table anew).
TEST(Security, HoldsItsRightsTable) {
  RefPtr<TRightInfos> table = TableFor("ORDERS");
  // Used for comparing addresses after the test's own reference is gone.
  TRightInfos* const held = table.get();
  RefPtr<TFakeGrantee> bob(New<TFakeGrantee>("bob"));
  TTestSecurity security(table.get(), bob.get(), "bob:Full,-d");
  // From here just the security keeps the table alive. Expanding "Full" afterwards needs that
  // table, so a plain pointer in the security would read freed memory.
  table = nullptr;
  EXPECT_EQ(security.AvailableRights(), held);
  EXPECT_EQ(security.AvailableRights()->GetByRight("c")->Label(), "Create Order");
  // The maximum is what the table offers and includes d, although bob is denied it.
  EXPECT_TRUE(security.MaximumRights().Have("d"));
  security.Load();
  EXPECT_TRUE(security.CheckRight("w"));
  EXPECT_FALSE(security.CheckRight("d"));
}

TEST(RightInfos, SerializeAsBareArray) {
  RefPtr<TRightInfos> table = TableFor("ORDERS");
  const std::string json = ObjectToString(table.get(), soJSON);
  EXPECT_EQ(json.front(), '[') << json;
  EXPECT_NE(json.find("\"Effective\""), std::string::npos) << json;
  // This table never went through Init, so the codes and effective rights compared below can come
  // just from the text.
  RefPtr<TRightInfos> back(New<TRightInfos>());
  StringToObject(json, back.get(), soJSON);
  EXPECT_EQ(Codes(*back), Codes(*table));
  EXPECT_EQ(back->Get(0)->EffectiveRights().ToString(), table->Get(0)->EffectiveRights().ToString());
}
