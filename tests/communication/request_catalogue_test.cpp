// The request catalogue against the test server: every operation sends the path, "tid",
// parameters (names and values in order) and data frames of its row and returns what its
// response says; a missing mandatory result raises and leaves the caller's objects alone.
// The rows of the table live in one file per request group (catalogue_*_cases.cpp).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/contract_suites/transaction_contract.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::RequestRecord;

namespace velmoran::test {

// Joins the six groups into one table in the order listed. A group missing from this list would
// show up in EveryRowHasOneTestRow as catalogue rows without a test row.
std::vector<TCatalogueCase> AllCatalogueCases() {
  std::vector<TCatalogueCase> all;
  for (auto group : {TransactionCases, RecordCases, DataClassCases, StorageCases, DocumentCases, GranteeCases})
    for (auto& c : group()) all.push_back(std::move(c));
  return all;
}

}  // namespace velmoran::test

namespace {

// A fresh logged-in session whose server answers the case's path with `results` and the
// case's frames; runs the call with a transaction of id 42.
struct TCaseRun {
  // The session and the transaction are declared before env because env is built from both, and
  // members are initialised in the order of their declaration.
  TServedSession served;
  RefPtr<ITransaction> transaction = contracts::StubTransaction(42);
  TCatalogueEnv env{*served.session, transaction.get()};

  TCaseRun(const TCatalogueCase& c, const std::string& results) {
    served.Login();
    served.server.SetReply(c.path, AnswerReply(results, c.frames));
  }
};

// Checks the match in both directions: insert answers false for an operation seen before, which
// catches doubled test rows, and the second loop catches catalogue rows that no test covers.
TEST(RequestCatalogue, EveryRowHasOneTestRow) {
  const auto cases = AllCatalogueCases();
  std::set<TCatalogueOp> seen;
  for (const TCatalogueCase& c : cases) EXPECT_TRUE(seen.insert(c.op).second) << "two test rows for " << c.name;
  for (const TCatalogueRow& row : Catalogue()) EXPECT_TRUE(seen.count(row.op)) << "no test row for " << row.operation;
}

TEST(RequestCatalogue, EveryOperationSendsItsRowAndReadsItsResult) {
  for (const TCatalogueCase& c : AllCatalogueCases()) {
    SCOPED_TRACE(c.name);
    // A new server and session for each row, so the last request and the scripted reply belong to
    // this row alone.
    TCaseRun run(c, c.results);
    std::string returned;
    try {
      returned = c.call(run.env);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.ClassName() << ": " << e.Message();
      // After an exception the comparisons below would only add follow-on failures, so the loop
      // goes on with the next row.
      continue;
    }
    EXPECT_EQ(returned, c.returns);
    const RequestRecord sent = run.served.Last();
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.tid, c.tid);
    EXPECT_TRUE(ParamsMatch(Params(sent), c.params)) << ::testing::PrintToString(Params(sent));
    std::vector<std::string> frames;
    for (const auto& d : sent.data) frames.push_back(d.bytes);
    EXPECT_EQ(frames, c.sentFrames);
  }
}

TEST(RequestCatalogue, AMissingMandatoryResultRaisesAndLeavesTheCallersObjectsAlone) {
  for (const TCatalogueCase& c : AllCatalogueCases()) {
    const TCatalogueRow& row = CatalogueRow(c.op);
    bool hasMandatory = false;
    for (const auto& result : row.results) hasMandatory |= result.rule == TResultRule::Mandatory;
    // A row without a mandatory result has nothing to leave out, so it is passed over.
    if (!hasMandatory) continue;
    SCOPED_TRACE(c.name);
    // An ASSERT ends the whole test, not just this row; without the name the expected message
    // below could not be put together.
    ASSERT_FALSE(c.mandatory.empty()) << "the row reads a mandatory result: name one the test leaves out";
    // The same call as in the test above, but answered with results from which the mandatory one
    // is absent.
    TCaseRun run(c, c.lacking);
    try {
      c.call(run.env);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Mandatory parameter " + c.mandatory + " is missing");
    }
    // Checked only where the env has a callerObjects function: its answer after the failed call
    // must equal the state kept in before.
    if (run.env.callerObjects) {
      EXPECT_EQ(run.env.callerObjects(), run.env.before);
    }
  }
}

}  // namespace

namespace {

// CRLF ends a text rather than separating two, so no texts give "" while one empty text gives a
// single CRLF.
TEST(RequestCatalogue, LinesTextEndsEveryTextWithCRLF) {
  EXPECT_EQ(LinesText({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(LinesText({}), "");
  EXPECT_EQ(LinesText({""}), "\r\n");
}

TEST(RequestCatalogue, SendRulesLeaveOutWhatTheirConditionRefuses) {
  struct Case {
    TSendRule rule;
    Variant value;
    bool sent;
  };
  // The close pairs matter most. WhenGiven refuses an empty Variant and a null interface but sends
  // an empty string. WhenPositive refuses -3 as well as 0. WhenNonZero sends the date -1.5, while
  // WhenDated refuses -700000 and -328351 along with 0.
  const std::vector<Case> cases = {
      {TSendRule::Always, Variant(), true},          {TSendRule::WhenGiven, Variant(), false},
      {TSendRule::WhenGiven, Variant(""), true},     {TSendRule::WhenGiven, Variant(RefPtr<IInterface>()), false},
      {TSendRule::WhenTrue, Variant(false), false},  {TSendRule::WhenTrue, Variant(true), true},
      {TSendRule::WhenPositive, Variant(0), false},  {TSendRule::WhenPositive, Variant(-3), false},
      {TSendRule::WhenPositive, Variant(1), true},   {TSendRule::WhenNonZero, Variant::FromDate(0.0), false},
      {TSendRule::WhenNonZero, Variant::FromDate(-1.5), true}, {TSendRule::WhenDated, Variant::FromDate(0.0), false},
      {TSendRule::WhenDated, Variant::FromDate(-700000.0), false},
      {TSendRule::WhenDated, Variant::FromDate(-328351.0), false}, {TSendRule::WhenDated, Variant::FromDate(0.5), true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShouldSend(cases[i].rule, cases[i].value), cases[i].sent);
  }
}

TEST(RequestCatalogue, EveryOperationHasItsRow) {
  // Counts through the enum's values from 0 up to OperationCount, so an operation added before
  // that end mark without a catalogue row fails here.
  for (int32_t op = 0; op < static_cast<int32_t>(TCatalogueOp::OperationCount); ++op)
    EXPECT_NO_THROW(CatalogueRow(static_cast<TCatalogueOp>(op))) << op;
}

}  // namespace
