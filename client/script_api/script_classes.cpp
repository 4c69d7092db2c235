#include "client/script_api/script_classes.h"

#include <stdexcept>

#include "client/application/app/application.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/applications.h"
#include "client/marshalling/class_template_of.h"
#include "client/records/record/data_record.h"
#include "client/records/list/data_records.h"
#include "client/script_api/app_arguments_js.h"
#include "client/script_api/app_js.h"
#include "client/script_api/apps_js.h"
#include "client/script_api/class_field_js.h"
#include "client/script_api/command_js.h"
#include "client/script_api/data_class_js.h"
#include "client/script_api/declaration_file.h"
#include "client/script_api/object_localization_js.h"
#include "client/script_api/record_js.h"
#include "client/script_api/velmoran_js.h"
#include "client/application/commands/command.h"
#include "common/base/format.h"

namespace velmoran {

namespace {

// Gives every native type a plain function of the same signature, so that rows of different types
// fit one table. RunStandInChain also compares the address of such a function to recover the type,
// which the row does not hold otherwise.
template <class T>
void Add(Tv8Engine& engine, const char* name) {
  engine.AddClass<T>(name);
}

// Shared by all rows without a native type of their own; such classes differ only in name and
// parent.
constexpr auto kStandIn = &Add<TScriptStandIn>;

// The stand-in chain: a constructor that refuses (the registration sets the parent).
template <class T>
void StandInChain(Tv8Engine& engine, const char* name) {
  // The template is fetched by native type as well as by name, so T must be the type the row's add
  // function used. A null answer is raised as an error here instead of being dereferenced below.
  TClassTemplateOf<T>* tmpl = engine.GetClass<T>(name);
  if (!tmpl) throw std::logic_error(std::string("the script class ") + name + " is not of its native class");
  // The declared result type is only there to fit the constructor signature, as the body always
  // throws. With className "Timer" the script reads "Cannot create instance of Timer class: this
  // client does not provide it yet."
  tmpl->New([](Tv8Context*, const std::string& className, void*) -> T* {
    throw Exception(
        Format("Cannot create instance of %s class: this client does not provide it yet.", {className}));
  });
}

// Stand-ins of a native class of their own: the add function tells which.
void RunStandInChain(Tv8Engine& engine, const TScriptClassRow& row) {
  // Each branch turns an address back into a compile-time type: "__records" has no chain and was
  // added by Add<TDataRecords>, so it gets StandInChain<TDataRecords>. A row with any other native
  // type and no chain ends in the error below, so such a type needs either a chain or a branch
  // here.
  if (row.add == &Add<TDataRecord>) return StandInChain<TDataRecord>(engine, row.name);
  if (row.add == &Add<TDataRecords>) return StandInChain<TDataRecords>(engine, row.name);
  if (row.add == kStandIn) return StandInChain<TScriptStandIn>(engine, row.name);
  throw std::logic_error(std::string("the script class ") + row.name + " has neither members nor a stand-in");
}

void VelmoranChain(Tv8Engine& engine) { RegisterVelmoranChain(engine); }
// Records cannot be made by scripts yet; the members that applications need are there.
void RecordChain(Tv8Engine& engine) {
  // Called directly because the row of "__record" has a chain, and so the registration loop does
  // not install the refusing constructor for it.
  StandInChain<TDataRecord>(engine, "__record");
  RegisterRecordMembers(engine);
}
void AppArgumentsChain(Tv8Engine& engine) { RegisterAppArgumentsChain(engine); }

const std::vector<TScriptClassRow> kTable = {
    {"Velmoran", "", &Add<TVelmoranJS>, &VelmoranChain},
    {"Session", "", kStandIn, nullptr},
    {"SessionContext", "", kStandIn, nullptr},
    {"__grantee", "__record", kStandIn, nullptr},
    {"__grantees", "__records", kStandIn, nullptr},
    {"Note", "", kStandIn, nullptr},
    {"Notes", "", kStandIn, nullptr},
    {"__class", "", &Add<TDataClassJS>, &RegisterDataClassChain},
    {"__field", "", &Add<TClassFieldJS>, &RegisterClassFieldChain},
    {"__record_row", "", kStandIn, nullptr},
    {"__record_data", "", kStandIn, nullptr},
    {"__record", "", &Add<TDataRecord>, &RecordChain},
    {"__records", "", &Add<TDataRecords>, nullptr},
    {"__record_array", "", kStandIn, nullptr},
    {"__record_field", "", kStandIn, nullptr},
    {"__log", "__record", kStandIn, nullptr},
    {"__logs", "__records", kStandIn, nullptr},
    {"AttributeValue", "", kStandIn, nullptr},
    {"DesignPropertyValue", "AttributeValue", kStandIn, nullptr},
    {"AttributeValues", "", kStandIn, nullptr},
    {"Attribute", "", kStandIn, nullptr},
    {"AttributePanel", "Attribute", kStandIn, nullptr},
    {"AttributeHorizontalSplit", "Attribute", kStandIn, nullptr},
    {"AttributeSheet", "Attribute", kStandIn, nullptr},
    {"AttributeSpace", "Attribute", kStandIn, nullptr},
    {"AttributeButton", "Attribute", kStandIn, nullptr},
    {"AttributeImage", "Attribute", kStandIn, nullptr},
    {"Attributes", "", kStandIn, nullptr},
    {"AttributeCommand", "", kStandIn, nullptr},
    {"DocumentFile", "", kStandIn, nullptr},
    {"DocumentFiles", "", kStandIn, nullptr},
    {"TransactionScope", "", kStandIn, nullptr},
    {"__query", "", kStandIn, nullptr},
    {"QueryParameter", "", kStandIn, nullptr},
    {"Parameter", "", kStandIn, nullptr},
    {"Sorting", "", kStandIn, nullptr},
    {"Grouping", "", kStandIn, nullptr},
    {"Summary", "", kStandIn, nullptr},
    {"Filter", "", kStandIn, nullptr},
    {"__app", "__record", &Add<TApplication>, &RegisterAppChain},
    {"__apps", "__records", &Add<TApplications>, &RegisterAppsChain},
    {"AppArguments", "", &Add<TApplicationArguments>, &AppArgumentsChain},
    {"Command", "", &Add<TCommand>, &RegisterCommandChain},
    {"Library", "", kStandIn, nullptr},
    {"LibraryMethod", "", kStandIn, nullptr},
    {"UI", "", kStandIn, nullptr},
    {"UISession", "", kStandIn, nullptr},
    {"UINavigation", "", kStandIn, nullptr},
    {"UINavigationNode", "", kStandIn, nullptr},
    {"UINavigationNodes", "", kStandIn, nullptr},
    {"UIMainView", "", kStandIn, nullptr},
    {"UIToolbar", "", kStandIn, nullptr},
    {"UIMainMenu", "", kStandIn, nullptr},
    {"UIMessages", "", kStandIn, nullptr},
    {"UIStatus", "", kStandIn, nullptr},
    {"View", "", kStandIn, nullptr},
    {"TopmostView", "View", kStandIn, nullptr},
    {"Margins", "", kStandIn, nullptr},
    {"Font", "", kStandIn, nullptr},
    {"FontStyle", "", kStandIn, nullptr},
    {"OS", "", kStandIn, nullptr},
    {"Environment", "", kStandIn, nullptr},
    {"LocalStorage", "", kStandIn, nullptr},
    {"SessionStorage", "", kStandIn, nullptr},
    {"ServerStorage", "", kStandIn, nullptr},
    {"__path", "", kStandIn, nullptr},
    {"__file", "", kStandIn, nullptr},
    {"Zip", "", kStandIn, nullptr},
    {"Management", "", kStandIn, nullptr},
    {"Storages", "", kStandIn, nullptr},
    {"Storage", "", kStandIn, nullptr},
    {"DataStorage", "", kStandIn, nullptr},
    {"FileStorage", "", kStandIn, nullptr},
    {"Timer", "", kStandIn, nullptr},
    {"Generator", "", kStandIn, nullptr},
    {"Generators", "", kStandIn, nullptr},
    {"Right", "", kStandIn, nullptr},
    {"__recordRight", "", kStandIn, nullptr},
    {"ObjectLocalization", "", &Add<TObjectLocalizationJS>, &RegisterObjectLocalizationChain},
};

// The global functions of the script interface are registered between the chains of
// "TransactionScope" and "__query" once they exist.
const std::vector<std::string> kChainOrder = {
    "Velmoran", "Session", "SessionContext", "OS", "__path", "__file", "Zip", "Environment", "LocalStorage",
    "SessionStorage", "ServerStorage", "Management", "Storages", "Generator", "Generators", "Storage", "DataStorage",
    "FileStorage", "Timer", "Library", "LibraryMethod", "Note", "Notes", "__record_field", "__record_row",
    "__record_data", "__record", "__records", "__record_array", "__log", "__logs", "__grantee", "__grantees",
    "AttributeValue", "DesignPropertyValue", "AttributeValues", "Attribute", "AttributePanel",
    "AttributeHorizontalSplit", "AttributeSheet", "AttributeSpace", "AttributeButton", "AttributeImage",
    "AttributeCommand", "Attributes", "DocumentFile", "DocumentFiles", "__class", "__field", "TransactionScope",
    "__query", "Parameter", "QueryParameter", "Sorting", "Grouping", "Summary", "Filter", "__app", "__apps",
    "Command", "AppArguments", "ObjectLocalization", "UI", "UISession", "UINavigation", "UINavigationNode",
    "UINavigationNodes", "UIMainView", "UIToolbar", "UIMainMenu", "UIMessages", "UIStatus", "Margins", "Font",
    "FontStyle", "View", "TopmostView", "Right", "__recordRight"};

// Compares text, not pointers, and answers a reference into the constant table, which stays valid
// after the call. A name of the chain order without a row stops the registration here; the
// opposite case, a row whose name is not in the chain order, is not noticed and leaves the class
// added but without chain or constructor.
const TScriptClassRow& RowNamed(const std::string& name) {
  for (const TScriptClassRow& row : kTable)
    if (name == row.name) return row;
  throw std::logic_error("the script class " + name + " is not in the table");
}

}  // namespace

const std::vector<TScriptClassRow>& ScriptClassTable() { return kTable; }
const std::vector<std::string>& ScriptClassChainOrder() { return kChainOrder; }

void RegisterScriptClasses(Tv8Engine& engine, TDeclarationBuffer* declarations) {
  // Must finish before the loop below: the chains and SetParent fetch classes from the engine by
  // name, and a class not yet added could not be found.
  for (const TScriptClassRow& row : kTable) row.add(engine, row.name);
  for (const std::string& name : kChainOrder) {
    const TScriptClassRow& row = RowNamed(name);
    if (row.chain) {
      row.chain(engine);
    } else {
      RunStandInChain(engine, row);
      // An empty parent name is skipped. For "TopmostView" the test sees "View" and links the two
      // templates; "View" itself has an empty parent and stays without one.
      if (*row.parent) engine.GetClass(row.name)->SetParent(engine.GetClass(row.parent));
    }
    if (declarations) declarations->AfterChain(*engine.GetClass(row.name));
  }
}

}  // namespace velmoran
