// The fixed grantees of scripts (Grantee.admin, everyone, dev): made once per session on its
// grantee class, with their IDs, names and labels, and the same object on every later read.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/records/grantee_js.h"

namespace velmoran::testing {
namespace {

class FixedGrantees : public AppEngineTest {};

TEST_F(FixedGrantees, EachIsMadeOnceForTheSession) {
  struct Case {
    const char* name;
    const char* id;
    const char* label;
  };
  const Case cases[] = {
      {"admin", "0000000000000000000000000000000A", "Adiministrators"},
      {"all", "0000000000000000000000000000000E", "Everyone"},
      {"dev", "0000000000000000000000000000000D", "Developers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TGrantee> grantee = TGranteeJS::FixedGrantee(session().ScriptHost(), c.name);
    ASSERT_TRUE(grantee);
    EXPECT_EQ(grantee->ID(), c.id);
    EXPECT_EQ(grantee->Name(), c.name);
    EXPECT_EQ(grantee->GetLabel(), c.label);
    EXPECT_TRUE(grantee->IsGroup());
    EXPECT_EQ(TGranteeJS::FixedGrantee(session().ScriptHost(), c.name), grantee);
  }
  EXPECT_THROW(TGranteeJS::FixedGrantee(session().ScriptHost(), "root"), EAssertionFailed);
}

}  // namespace
}  // namespace velmoran::testing
