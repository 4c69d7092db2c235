// The grantee list's script class: its own append, which refuses as the list does (grantees
// join a list through add), in place of the record list's.
#include <gtest/gtest.h>

#include <string>

#include "client/marshalling/script_calls.h"
#include "client/records/grantees/grantees.h"
#include "common/services/environment.h"
#include "exported_session.h"

using namespace velmoran;

namespace {

using velmoran::testing::TAppEngineSession;
using velmoran::testing::WithExportedSession;

TEST(GranteesClass, AppendIsTheListsOwnAndRefuses) {
  WithExportedSession(false, [](TAppEngineSession& session) {
    session.JSContextCreate(false);
    RefPtr<TGrantees> list(New<TGrantees>(&session.RecordGateway()));
    const auto check = session.JSEval<RefPtr<Tv8Function>>(
        Environment().AppsRootDir() + "__grantees_test.js",
        "(list) => { let outcome; try { list.append(null); outcome = 'appended'; } "
        "catch (e) { outcome = e.message; } "
        "return JSON.stringify([Object.getOwnPropertyNames(__grantees.prototype).includes('append'), outcome, "
        "list.length]); }");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ((check->Call<std::string, RefPtr<TGrantees>>(list)),
              R"([true,"Instead of TGrantees.Append(grantee) use TGrantees.Add(grantee).",0])");
  });
}

}  // namespace
