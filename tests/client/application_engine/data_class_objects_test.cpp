// The script classes `__class`, `__field` and ObjectLocalization as the module generated for
// each data class uses them: a data-class object named after a class of the session, its
// field objects, and the class's translations.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/records/class_field_js.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_api/system/object_localization_js.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"
#include "script_class_rows.h"
#include "support/test_localization.h"

namespace velmoran::testing {
namespace {

// The initializer runs for its side effect during static initialization, which puts the
// registration in place before the tests run. The bool is never read, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"__class", "__field", "ObjectLocalization"});
});

using test::TLocalizedClass;
using test::TTestLocalization;

// Adds to the engine fixture one helper that turns a script expression into text, so a table of
// cases can mix plain values and refusals.
class DataClassObjects : public AppEngineTest {
protected:
  // The expression's value as text, or "Error: " and the message it raised.
  std::string Outcome(const std::string& expression) {
    // The text is spliced in as the argument of String(), so it must be a single expression and
    // not a statement. The arrow function is there because try is a statement and Eval needs a
    // value. An undefined result becomes the text "undefined", and a thrown error becomes "Error:
    // " plus its message instead of failing the evaluation.
    return Eval<std::string>("(() => { try { return String(" + expression +
                             "); } catch (e) { return 'Error: ' + e.message; } })()");
  }
};

TEST_F(DataClassObjects, ClassObjectsNameAClassOfTheSession) {
  // The objects are stored on globalThis so that the separately evaluated expressions below can
  // reach them. App__Class has no constructor of its own, so its arguments pass unchanged to
  // __class. The closing true gives Eval<bool> its result.
  Eval<bool>(
      "globalThis.App__Class = class extends __class {};"
      "globalThis.plain = new App__Class(\"SYS$APP\", \"App\");"
      "globalThis.aliased = new __class(\"SYS$APP\", \"App\", \"a\", plain); true");
  // A null alias reads back as an empty text and a null parent is accepted, while a plain object
  // as parent is refused. In that case .className is never reached, because the constructor throws
  // first. The last case shows that a fifth argument is refused even when the fourth is undefined.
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
  // Lets go of any class object held so far, so that the expectations below depend only on the
  // objects made here.
  app->UninitClass();
  RefPtr<TDataClassJS> first(TDataClassJS::_new(context(), "SYS$APP", "App", "", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), first.get());
  EXPECT_EQ(app->js_context(), context());
  RefPtr<TDataClassJS> aliased(TDataClassJS::_new(context(), "SYS$APP", "App", "a", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), aliased.get());
  // Made with first as its parent, so it must not displace aliased, although it is the newer
  // object.
  RefPtr<TDataClassJS> child(TDataClassJS::_new(context(), "SYS$APP", "App", "", first.get()));
  EXPECT_EQ(app->ScriptClassObject(), aliased.get()) << "an object with a parent is not the class's";
  // The module imported again: its new static object is the class's from now on.
  RefPtr<TDataClassJS> again(TDataClassJS::_new(context(), "SYS$APP", "App", "", nullptr));
  EXPECT_EQ(app->ScriptClassObject(), again.get());
  // From here the handles are dropped newest first. The objects without a parent were made in the
  // order first, aliased, again, so the class falls back from again to aliased, then to first,
  // then to none. The child is released before its parent first and plays no part in the fallback.
  again = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), aliased.get());
  aliased = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), first.get());
  child = nullptr;
  first = nullptr;
  EXPECT_EQ(app->ScriptClassObject(), nullptr);
}

TEST_F(DataClassObjects, UnknownClassNameIsRefused) {
  // The lower-case name is refused although SYS$APP exists, so the lookup is case-sensitive. The
  // empty name gets the same message, with nothing between its two spaces.
  for (const char* name : {"SYS$NONE", "sys$app", ""}) {
    const std::string outcome = Outcome(std::string("new __class(\"") + name + "\", \"X\")");
    // A reverse search from position 0 can match only at position 0, so this is a test for a
    // prefix: the result is 0 when the outcome begins with the message, whatever follows it.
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
  // With more than one field, the last index differs from 0, so id and child stand for different
  // fields.
  ASSERT_GT(fields->Count(), 1);
  const std::string last = std::to_string(fields->Count() - 1);
  // The valid indexes run from 0 to Count() - 1, and -1 stands for all fields. With 5 fields, 4 is
  // accepted as last and 5 is refused as past.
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
  // Only the beginning of each outcome is compared, so a message may go on after the expected
  // text.
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.expression).rfind(c.expected, 0), 0u) << c.expression;
}

// A field object answers its class field's values; the all-fields pseudo field answers the
// defaults (a read-only text field of no size). Display width and height are string values.
TEST_F(DataClassObjects, FieldObjectsAnswerTheirClassFieldsValuesAndTheAllFieldsTheDefaults) {
  TDataClass* app = session().AppClass();
  TClassFields* fields = app->GetNormalizedFields();
  ASSERT_GT(fields->Count(), 1);
  // One field with texts of its own and its read-only flag turned, put back afterwards.
  TClassField* shaped = fields->Get(1);
  // Read before the flag is turned below, because the restorer needs the original value.
  const bool wasReadOnly = shaped->IsReadOnly();
  // The destructor does the restoring, so it also runs when an ASSERT below leaves the test early.
  // It sets the four texts to empty and the flag to the remembered value. It is declared before
  // the script objects and is therefore destroyed after them.
  struct TRestore {
    TClassField* field;
    bool readOnly;
    ~TRestore() {
      field->SetFormatDisplay("");
      field->SetFormatEdit("");
      field->SetDisplayWidth("");
      field->SetDisplayHeight("");
      field->SetReadOnly(readOnly);
    }
  } restore{shaped, wasReadOnly};
  shaped->SetFormatDisplay("#,0.00");
  shaped->SetFormatEdit("0.00");
  shaped->SetDisplayWidth("12");
  shaped->SetDisplayHeight("3");
  // Turned rather than set to a fixed value, so the field certainly differs from its earlier state
  // and an answer that ignores the change is noticed.
  shaped->SetReadOnly(!wasReadOnly);

  // Marks a variant that holds no string. A number 12 would become "(not a string) 12" and so fail
  // against "12", although both convert to the same digits.
  const auto text = [](const Variant& v) { return v.IsString() ? V2Str(v) : "(not a string) " + V2Str(v); };
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  // Each row reads one value twice, through the script object and straight from the class field,
  // and names the default expected when there is no field. Some lambdas capture text and flag by
  // reference, so the rows must not outlive this test body.
  const struct {
    const char* name;
    std::function<std::string(const TClassFieldJS&)> ofObject;
    std::function<std::string(const TClassField&)> ofField;
    std::string none;
  } rows[] = {
      {"DataType", [](const TClassFieldJS& o) { return std::to_string(o.DataType()); },
       [](const TClassField& f) { return std::to_string(f.GetDataType()); }, std::to_string(dtVarString)},
      {"Size", [](const TClassFieldJS& o) { return std::to_string(o.Size()); },
       [](const TClassField& f) { return std::to_string(f.GetSize()); }, "0"},
      {"ReadOnly", [&](const TClassFieldJS& o) { return flag(o.ReadOnly()); },
       [&](const TClassField& f) { return flag(f.IsReadOnly()); }, "true"},
      {"FormatDisplay", [](const TClassFieldJS& o) { return o.FormatDisplay(); },
       [](const TClassField& f) { return f.GetFormatDisplay(); }, ""},
      {"FormatEdit", [](const TClassFieldJS& o) { return o.FormatEdit(); },
       [](const TClassField& f) { return f.GetFormatEdit(); }, ""},
      {"Hint", [](const TClassFieldJS& o) { return o.Hint(); }, [](const TClassField& f) { return f.GetHint(); }, ""},
      {"Label", [](const TClassFieldJS& o) { return o.Label(); }, [](const TClassField& f) { return f.GetLabel(); },
       ""},
      {"DisplayWidth", [&](const TClassFieldJS& o) { return text(o.DisplayWidth()); },
       [](const TClassField& f) { return f.GetDisplayWidth(); }, ""},
      {"DisplayHeight", [&](const TClassFieldJS& o) { return text(o.DisplayHeight()); },
       [](const TClassField& f) { return f.GetDisplayHeight(); }, ""},
      {"DefaultValue", [](const TClassFieldJS& o) { return o.DefaultValue(); },
       [](const TClassField& f) { return V2Str(f.GetDefaultValue()); }, ""},
      {"IsLookup", [&](const TClassFieldJS& o) { return flag(o.IsLookup()); },
       [&](const TClassField& f) { return flag(f.IsLookup()); }, "false"},
      {"IsLookupByReference", [&](const TClassFieldJS& o) { return flag(o.IsLookupByReference()); },
       [&](const TClassField& f) { return flag(f.IsLookupByReference()); }, "false"},
      {"IsLookupNotByReference", [&](const TClassFieldJS& o) { return flag(o.IsLookupNotByReference()); },
       [&](const TClassField& f) { return flag(f.IsLookupNotByReference()); }, "false"},
  };

  RefPtr<TDataClassJS> cls(TDataClassJS::_new(context(), "SYS$APP", "App", "", nullptr));
  for (int32_t i = 0; i < fields->Count(); ++i) {
    RefPtr<TClassFieldJS> object(TClassFieldJS::_new(cls.get(), i, "", "F", "f", nullptr));
    // The same field object must stand behind both sides before their values are compared,
    // otherwise every row below would report a misleading difference.
    ASSERT_EQ(object->Field(), fields->Get(i));
    EXPECT_EQ(object->DataClass(), app);
    for (const auto& row : rows) EXPECT_EQ(row.ofObject(*object), row.ofField(*fields->Get(i))) << row.name << " " << i;
  }
  // The rows only show that object and field agree. These checks tie the answers to the values set
  // above, which would also catch both sides being wrong in the same way.
  RefPtr<TClassFieldJS> shapedObject(TClassFieldJS::_new(cls.get(), 1, "", "F", "f", nullptr));
  EXPECT_EQ(shapedObject->FormatDisplay(), "#,0.00");
  EXPECT_EQ(shapedObject->DisplayWidth(), Variant(std::string("12")));
  EXPECT_EQ(shapedObject->ReadOnly(), !wasReadOnly);

  RefPtr<TClassFieldJS> all(TClassFieldJS::_new(cls.get(), -1, "", "*", "All", nullptr));
  // With index -1 there is no class field behind the object, yet it still knows its data class,
  // and each getter in the rows must answer without a field.
  ASSERT_EQ(all->Field(), nullptr);
  EXPECT_EQ(all->DataClass(), app);
  for (const auto& row : rows) EXPECT_EQ(row.ofObject(*all), row.none) << row.name;

  // The root of a lookup path: the parent's class object, and its class.
  RefPtr<TDataClassJS> viaParent(TDataClassJS::_new(context(), "SYS$APP", "App", "a", cls.get()));
  // The child is made on cls but its parent on viaParent, so its root must be viaParent. The
  // object all has no parent, so its root is its own class object cls. Both class objects name
  // SYS$APP, which is why the data class is app either way.
  RefPtr<TClassFieldJS> parent(TClassFieldJS::_new(viaParent.get(), 0, "", "P", "p", nullptr));
  RefPtr<TClassFieldJS> child(TClassFieldJS::_new(cls.get(), 1, "", "C", "c", parent.get()));
  EXPECT_EQ(child->RootDataClassJS(), viaParent.get());
  EXPECT_EQ(child->RootDataClass(), app);
  EXPECT_EQ(all->RootDataClassJS(), cls.get());
  EXPECT_EQ(all->RootDataClass(), app);
}

TEST_F(DataClassObjects, LocalizationTranslatesByTheClassTable) {
  RefPtr<TLocalizedClass> localized(New<TLocalizedClass>(&session().RecordGateway(), session().RecordGateway().GetChickenEggDataClass(), nullptr));
  // Name and table are set before the class joins the session's list, since the scripts below find
  // it there by this name.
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
  // Takes the class out again so that the list does not keep it after this test. The loop above
  // uses EXPECT, so a mismatch still reaches this line.
  session().RecordGateway().GetDataClasses()->RemoveClass(localized.get());
}

}  // namespace
}  // namespace velmoran::testing

namespace velmoran::testing {
namespace {

// A class that no storage holds has no schema to read: both forms refuse with the reason.
TEST_F(DataClassObjects, TheSchemaOfAClassWithoutStorageIsRefused) {
  // The synchronous form throws this text and the asynchronous one rejects with it. Only Outcome
  // puts "Error: " in front, so the second comparison uses the bare reason.
  const std::string reason = "The data class SYS$APP has no working storage to read its schema from.";
  EXPECT_EQ(Outcome("new __class(\"SYS$APP\", \"App\").schema()"), "Error: " + reason);
  // The evaluation returns true at once, while the promise settles later. Both handlers overwrite
  // 'pending', so the wait below ends either way, and an unexpected success shows up as 'answered'
  // in the last comparison.
  Eval<bool>(
      "globalThis.refusal = 'pending'; new __class(\"SYS$APP\", \"App\").schemaAsync()"
      ".then(() => { refusal = 'answered'; }, (e) => { refusal = e.message; }); true");
  PumpUntil([&] { return Eval<std::string>("refusal") != "pending"; });
  EXPECT_EQ(Eval<std::string>("refusal"), reason);
}

}  // namespace
}  // namespace velmoran::testing
