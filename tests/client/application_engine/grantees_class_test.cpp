// The grantee list's script class: its own append, which refuses as the list does (grantees
// join a list through add), in place of the record list's.
#include <gtest/gtest.h>

#include <string>

#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/grantees/grantees.h"
#include "common/services/environment.h"
#include "exported_session.h"

using namespace velmoran;

namespace {

using velmoran::testing::TAppEngineSession;
using velmoran::testing::WithExportedSession;

// The generated list class is not constructed here.
TGrantees* Refused(Tv8Context*, const std::string& className, void*) {
  throw Exception("Cannot create instance of " + className + " class here.");
}

TEST(GranteesClass, AppendIsTheListsOwnAndRefuses) {
  WithExportedSession(false, [](TAppEngineSession& session) {
    RefPtr<TGrantees> list(New<TGrantees>(&session.RecordGateway()));
    // The list class that the start-up scripts generate for the grantees' data class (its
    // script name followed by "s"), through which a list made natively reaches scripts.
    Tv8Engine* engine = session.JSEngine();
    engine->AddClass<TGrantees>(list->DataClass()->GetJSName() + "s")
        .New<>(&Refused)
        .Inherits(*engine->GetClass("__grantees"));
    session.JSContextCreate(false);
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
