// The script classes `__class`, `__field` and ObjectLocalization as the module generated for
// each data class uses them: a data-class object named after a class of the session, its
// field objects, and the class's translations.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/records/class_field_js.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_api/system/object_localization_js.h"
#include "script_class_rows.h"
#include "support/test_localization.h"

namespace velmoran::testing {
namespace {

[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"__class", "__field", "ObjectLocalization"});
});

using test::TLocalizedClass;
using test::TTestLocalization;

class DataClassObjects : public AppEngineTest {
protected:
  // The expression's value as text, or "Error: " and the message it raised.
  std::string Outcome(const std::string& expression) {
    return Eval<std::string>("(() => { try { return String(" + expression +
                             "); } catch (e) { return 'Error: ' + e.message; } })()");
  }
};

TEST_F(DataClassObjects, ClassObjectsNameAClassOfTheSession) {
  Eval<bool>(
      "globalThis.App__Class = class extends __class {};"
      "globalThis.plain = new App__Class(\"SYS$APP\", \"App\");"
      "globalThis.aliased = new __class(\"SYS$APP\", \"App\", \"a\", plain); true");
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"plain.className", "App"},
      {"plain.classDatabaseName", "SYS$APP"},
      {"plain.classAlias", ""},
      // The binding answers no object as undefined.
      {"plain.classParent", "undefined"},
      {"plain instanceof __class", "true"},
      {"aliased.classAlias", "a"},
      {"aliased.classParent === plain", "true"},
      {"new __class(\"SYS$APP\", \"App\", null, null).classAlias", ""},
      {"new __class(\"SYS$APP\", \"App\", \"\", {}).className",
       "Error: The parent class of a data class object must be a __class object."},
      {"new __class(\"SYS$APP\", \"App\", \"\", undefined, 5)",
       "Error: Argument count does not match constructor definition"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
}

// The class's script object is the latest object made without a parent, aliased or not; an
// object with a parent never is; when the latest goes, the one made before it is again.
TEST_F(DataClassObjects, TheLatestObjectWithoutParentIsTheClassObject) {
  TDataClass* app = session().AppClass();
  app->UninitClass();
  RefPtr<TDataClassJS> first(TDataClassJS::_new(context(), "SYS$APP", "App", "", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), first.get());
  EXPECT_EQ(app->js_context(), context());
  RefPtr<TDataClassJS> aliased(TDataClassJS::_new(context(), "SYS$APP", "App", "a", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), aliased.get());
  RefPtr<TDataClassJS> child(TDataClassJS::_new(context(), "SYS$APP", "App", "", first.get()));
  EXPECT_EQ(app->ScriptClassObject(), aliased.get()) << "an object with a parent is not the class's";
  // The module imported again: its new static object is the class's from now on.
  RefPtr<TDataClassJS> again(TDataClassJS::_new(context(), "SYS$APP", "App", "", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), again.get());
  again = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), aliased.get());
  aliased = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), first.get());
  child = nullptr;
  first = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), nullptr);
}

TEST_F(DataClassObjects, UnknownClassNameIsRefused) {
  for (const char* name : {"SYS$NONE", "sys$app", ""}) {
    const std::string outcome = Outcome(std::string("new __class(\"") + name + "\", \"X\")");
    EXPECT_EQ(outcome.rfind(std::string("Error: Cannot create ") + name +
                                " record object because Data Class cannot be found. Data Class index is incorect. "
                                "Please, check JavaScript generation.!",
                            0),
              0u)
        << outcome;
  }
}

TEST_F(DataClassObjects, FieldObjectsOfAClass) {
  TClassFields* fields = session().AppClass()->GetNormalizedFields();
  ASSERT_GT(fields->Count(), 1);
  const std::string last = std::to_string(fields->Count() - 1);
  const std::string past = std::to_string(fields->Count());
  Eval<bool>(
      "globalThis.cls = new __class(\"SYS$APP\", \"App\");"
      "globalThis.id = new __field(cls, 0, \"SRC\", \"ID\", \"id\");"
      "globalThis.all = new __field(cls, -1, \"\", \"*\", \"All\");"
      "globalThis.child = new __field(cls, " + last + ", \"S\", \"NAME\", \"name\", id); true");
  const struct {
    std::string expression;
    std::string expected;
  } cases[] = {
      {"id.fieldIndex", "0"},
      {"id.fieldName", "id"},
      {"id.fieldDatabaseName", "ID"},
      {"id.fieldSource", "SRC"},
      {"id.dataClass === cls", "true"},
      {"id.fieldParent", "undefined"},
      {"all.fieldIndex", "-1"},
      {"child.fieldParent === id", "true"},
      {"new __field(cls, " + past + ", \"\", \"X\", \"x\")",
       "Error: Cannot find data class field at position " + past +
           " in the data class App. Check data class JavaScript generation.!"},
      {"new __field({}, 0, \"\", \"X\", \"x\")", "Error: The data class of a field object must be a __class object."},
      {"new __field(cls, 0, \"\", \"X\", \"x\", cls)", "Error: The parent of a field object must be a __field object."},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression).rfind(c.expected, 0), 0u) << c.expression;
}

TEST_F(DataClassObjects, LocalizationTranslatesByTheClassTable) {
  RefPtr<TLocalizedClass> localized(New<TLocalizedClass>(&session().RecordGateway(), session().RecordGateway().GetChickenEggDataClass(), nullptr));
  localized->InternalSetValueByIndex(localized->IndexOfField("NAME"), Variant(std::string("DEMO$NOTE")), false);
  RefPtr<TTestLocalization> table(New<TTestLocalization>());
  table->Texts["Title"] = "Titel";
  localized->Table = table;
  session().RecordGateway().GetDataClasses()->AppendClass(localized.get());
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"new ObjectLocalization(\"DEMO$NOTE\").__(\"Title\")", "Titel"},
      {"new ObjectLocalization(\"DEMO$NOTE\").__(\"Other\")", "Other"},
      // A class without a table, and a name no class has: the text id itself.
      {"new ObjectLocalization(\"SYS$APP\").__(\"Title\")", "Title"},
      {"new ObjectLocalization(\"SYS$NONE\").__(\"Title\")", "Title"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression), c.expected) << c.expression;
  session().RecordGateway().GetDataClasses()->RemoveClass(localized.get());
}

}  // namespace
}  // namespace velmoran::testing

namespace velmoran::testing {
namespace {

// A class that no storage holds has no schema to read: both forms refuse with the reason.
TEST_F(DataClassObjects, TheSchemaOfAClassWithoutStorageIsRefused) {
  const std::string reason = "The data class SYS$APP has no working storage to read its schema from.";
  EXPECT_EQ(Outcome("new __class(\"SYS$APP\", \"App\").schema()"), "Error: " + reason);
  Eval<bool>(
      "globalThis.refusal = 'pending'; new __class(\"SYS$APP\", \"App\").schemaAsync()"
      ".then(() => { refusal = 'answered'; }, (e) => { refusal = e.message; }); true");
  PumpUntil([&] { return Eval<std::string>("refusal") != "pending"; });
  EXPECT_EQ(Eval<std::string>("refusal"), reason);
}

}  // namespace
}  // namespace velmoran::testing
