// The script classes written for a data class: the exact text of a small class, the text's
// variants by switch and by class, and the text evaluated over stand-ins of the classes it
// extends and calls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/script_text/js_class_script.h"
#include "client/script_text/js_class_fixture.h"
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

using Dep = TDataClassTypes::DependencyType;

// Reads the bytes as they are, without translating line ends. A file that cannot be opened gives
// an empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/js_class/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// INVOICE (script name Invoice) with the text field NO (script name no) at position 0.
RefPtr<TScriptDataClass> Invoice() {
  // Each call builds a new class, so a test can add fields or spoil a name without changing what
  // another test sees.
  RefPtr<TScriptDataClass> c = New<TScriptDataClass>("INVOICE", "Invoice");
  c->Field("NO", "no");
  return c;
}

// Puts the report collector and the switches in the order the tests vary them, with defaults for
// the plain form. Without a collector the reports go to a local one and are dropped, so a test
// that cares about warnings must pass its own.
std::string Generate(IDataClass* c, TReports* reports = nullptr, bool exportClasses = false, bool variables = false,
                     bool cache = false, bool omitScript = false, const std::string& extra = {}) {
  TReports ignored;
  return JSGenerate_Class(c, exportClasses, variables, cache, omitScript, extra,
                          (reports ? reports : &ignored)->Callback());
}

// Turns on the cache switch alone. The text then fetches other classes with importFromCache calls,
// which a plain script can run, whereas import declarations are allowed only in modules.
std::string GenerateCached(IDataClass* c, TReports* reports = nullptr) {
  return Generate(c, reports, false, false, true);
}

// The whole output is compared, so white space counts: class bodies use \n, the lines between
// classes use \r\n, and the class heads end in a space. The blank first line is what remains when
// nothing is imported. Invoice__Class must precede Invoice, whose static initialiser creates one.
// A field object is built on its first read and then kept; its last argument is undefined under
// the data class and the lookup field itself under Invoice__LookupField.
const char* const kInvoiceText =
    "\r\n"
    "class Invoice__Class extends __Class { \n"
    "  as(alias) {\n"
    "    return new Invoice__Class(this.classDatabaseName, this.className, alias, this.classParent);\n"
    "  }\n"
    "  __localization = new ObjectLocalization(\"INVOICE\");\n"
    "  get localization() {\n"
    "    return this.__localization;\n"
    "  }\n"
    "  get attributesLayout() {\n"
    "    return undefined;\n"
    "  }\n"
    "  #no = undefined;\n"
    "  get no() {\n"
    "    if( !this.#no )\n"
    "      this.#no = new __Field(this, 0, \"INVOICE\", \"NO\", \"no\", undefined);\n"
    "    return this.#no;\n"
    "  }\n"
    "}\r\n"
    "\r\n"
    "class Invoice__LookupField extends __Field { \n"
    "  as(alias) {\n"
    "    return new Invoice__LookupField(this.dataClass, this.fieldIndex, this.fieldSource, this.fieldDatabaseName, "
    "this.fieldName, this.fieldParent);  \n"
    "  }\n"
    "  #no = undefined;\n"
    "  get no() {\n"
    "    if( !this.#no )\n"
    "      this.#no = new __Field(this.dataClass, 0, \"INVOICE\", \"NO\", \"no\", this);\n"
    "    return this.#no;\n"
    "  }\n"
    "}\r\n"
    "\r\n"
    "class Invoice extends __Record { \n"
    "  static #dataClass = new Invoice__Class( \"INVOICE\", \"Invoice\" );\n"
    "  constructor(dataClass = Invoice.#dataClass) {\n"
    "    super(dataClass);\n"
    "  }\n"
    "  static get dataClass() {\n"
    "    return Invoice.#dataClass;\n"
    "  }\n"
    "  static get baseClass() {\n"
    "    return undefined;\n"
    "  }\n"
    "  static get rootClass() {\n"
    "    return Invoice;\n"
    "  }\n"
    "  get class() {\n"
    "    return Invoice;\n"
    "  }\n"
    "  get dataClass() {\n"
    "    return Invoice.#dataClass;\n"
    "  }\n"
    "  static get no() {\n"
    "    return this.dataClass.no;\n"
    "  }\n"
    "  #get_no = ()=> this.__getV(0);\n"
    "  get no() {\n"
    "    return this.#get_no();\n"
    "  }\n"
    "  #set_no = (v)=> this.__setV(0, v, AttributeRawType.String);\n"
    "  set no(value) {\n"
    "    this.#set_no(value);\n"
    "  }\n"
    "\n"
    "}\r\n"
    "\r\n"
    "class Invoices extends __Records { \n"
    "  constructor( dataClass = Invoice.dataClass ) {\n"
    "    super( dataClass );\n"
    "  }\n"
    "  get class() {\n"
    "    return Invoice;\n"
    "  }\n"
    "  get baseClass() {\n"
    "    return undefined;\n"
    "  }\n"
    "  get rootClass() {\n"
    "    return Invoice;\n"
    "  }\n"
    "  get dataClass() {\n"
    "    return Invoice.dataClass;\n"
    "  }\n"
    "}\r\n"
    "\r\n"
    "__register_class_derived_from___record(\"__Record\", \"Invoice\", Invoice, Invoice.dataClass);\r\n"
    "__register_class_derived_from___records(\"__Records\", \"Invoices\", Invoices);\r\n";

// The script name that would close a string literal and call x.
const char* const kBreakout = "a\");x(\"";

}  // namespace

// ---- text ------------------------------------------------------------------------------------

TEST(JsClassScriptTest, ASmallClassGivesExactlyItsFourClassesAndRegistrations) {
  // A class with nothing wrong must also produce no reports, so the collector is passed and
  // checked. The temporary class lives until the full expression ends, which covers the call.
  TReports reports;
  EXPECT_EQ(Generate(Invoice().get(), &reports), kInvoiceText);
  EXPECT_TRUE(reports.Items.empty());
}

// The lookup to Customer is there so that the text has an import to show. The head and the import
// form are checked separately because different switches choose them.
TEST(JsClassScriptTest, SwitchesChooseTheClassHeadsAndTheImportForm) {
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  struct Case {
    bool exportClasses, variables, cache;
    const char* head;     // of the record class
    const char* imports;  // the text's first line
  };
  // The second row sets both exportClasses and variables and expects the export form, so export
  // takes precedence. The variables switch changes the class heads but leaves the import statement
  // as it is; cache changes the import and leaves the heads plain.
  const Case cases[] = {
      {true, false, false, "export class Invoice extends __Record { \n",
       "import {Customer, Customers, Customer__Class, Customer__LookupField} from \"class:Customer\";\r\n"},
      {true, true, false, "export class Invoice extends __Record { \n",
       "import {Customer, Customers, Customer__Class, Customer__LookupField} from \"class:Customer\";\r\n"},
      {false, true, false, "var Invoice = class extends __Record { \n",
       "import {Customer, Customers, Customer__Class, Customer__LookupField} from \"class:Customer\";\r\n"},
      {false, false, true, "class Invoice extends __Record { \n",
       "let {Customer, Customers, Customer__Class, Customer__LookupField} = importFromCache(\"class:Customer\");\r\n"},
  };
  for (const Case& c : cases) {
    const std::string text = Generate(invoice.get(), nullptr, c.exportClasses, c.variables, c.cache);
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.starts_with(c.imports));
    EXPECT_EQ(Occurrences(text, c.head), 1);
    // The conditions follow the same precedence as the switches. The plain form starts with a line
    // break so that it matches a class declaration at the start of a line, not the "class" inside
    // "export class". The count of 4 covers the data class, lookup field, record and list classes.
    const std::string form = c.exportClasses ? "export class " : c.variables ? " = class extends " : "\nclass ";
    EXPECT_EQ(Occurrences(text, form), 4);
  }
}

// Gives the class several reasons to import the same thing: two lookups to Customer, one
// application used as both editor and search, and a lookup and a detail that refer to Invoice
// itself.
TEST(JsClassScriptTest, EachReferencedClassIsImportedOnceAndTheClassItselfNever) {
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  RefPtr<TScriptDataClass> base = New<TScriptDataClass>("DOC", "Doc");
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>("ITEM", "Item");
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>("INVOICE", "Invoice", base.get());
  invoice->Editor = "tools.editors.InvoiceEditor";
  invoice->Search = "tools.editors.InvoiceEditor";
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  invoice->LookupField("PAYER", "payer", "CUSTOMER", customer.get());
  // A self reference must yield no import, since importing Invoice would declare the name a second
  // time beside the class the text defines.
  invoice->LookupField("PARENT", "parent", "INVOICE", invoice.get());
  invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
  invoice->Dependency("copies", Dep::MasterDetailDependency, invoice.get());
  const std::string text = GenerateCached(invoice.get());
  // The order of imports is fixed too: the base class, the application, the looked-up class, then
  // the detail class. The base has to be available before the first class head, which already
  // extends Doc__Class.
  const std::string expected =
      "let {Doc, Docs, Doc__Class, Doc__LookupField} = importFromCache(\"class:Doc\");\r\n"
      "let {InvoiceEditor} = importFromCache(\"velmoran:tools.editors.InvoiceEditor\");\r\n"
      "let {Customer, Customers, Customer__Class, Customer__LookupField} = importFromCache(\"class:Customer\");\r\n"
      "let {Item, Items, Item__Class, Item__LookupField} = importFromCache(\"class:Item\");\r\n"
      "\r\n"
      "class Invoice__Class extends Doc__Class { \n";
  EXPECT_TRUE(text.starts_with(expected)) << text;
  // The four expected lines are the only imports, so the repeated and self references added none
  // further down.
  EXPECT_EQ(Occurrences(text, "importFromCache("), 4);
  // With a base class, the lookup field and list classes extend the base's own counterparts
  // instead of __Field and __Records. Doc has no base itself, so it is both the base class and the
  // root class of Invoice.
  EXPECT_NE(text.find("class Invoice__LookupField extends Doc__LookupField { \n"), std::string::npos);
  EXPECT_NE(text.find("class Invoices extends Docs { \n"), std::string::npos);
  EXPECT_NE(text.find("  static get baseClass() {\n    return Doc;\n  }\n"), std::string::npos);
  EXPECT_NE(text.find("  static get rootClass() {\n    return Doc;\n  }\n"), std::string::npos);
}

TEST(JsClassScriptTest, AnUnknownLookedUpClassIsReportedOnceAndTheFieldStaysALookup) {
  RefPtr<TScriptDataClass> invoice = Invoice();
  // The null class stands for a name that cannot be resolved. The field is added after NO, so its
  // index is 1.
  invoice->LookupField("AGENT", "agent", "AGENT", nullptr);
  TReports reports;
  const std::string text = Generate(invoice.get(), &reports);
  // The field takes part in several of the written classes, yet a single report is expected for
  // it.
  const std::vector<TReport> expected = {
      {2, "Lookup field's Invoice.agent DataClass AGENT does not exist in the system!", 5}};
  EXPECT_EQ(reports.Items, expected);
  // With no class to refer to, the field object falls back to a plain __Field. The accessors still
  // use __getL and __setL, so the record goes on treating the value as a lookup, and nothing is
  // imported.
  EXPECT_NE(text.find("      this.#agent = new __Field(this, 1, \"INVOICE\", \"AGENT\", \"agent\", undefined);\n"),
            std::string::npos);
  EXPECT_NE(text.find("  #get_agent = ()=> this.__getL(1);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_agent = (v)=> this.__setL(1, v);\n"), std::string::npos);
  EXPECT_EQ(Occurrences(text, "import"), 0);
}

TEST(JsClassScriptTest, ExcludedFieldsKeepTheirFieldObjectsButGetNoAccessors) {
  struct Case {
    const char* name;
    const char* jsName;
    bool document;
    const char* field;
    bool accessors;
  };
  // The same field name can be excluded in one class and kept in another: name loses its accessors
  // in App but keeps them in Contract. The exclusions for owner and versionMinor are tried with
  // the document flag set, and the last row shows that the comparison respects case, since Owner
  // keeps its accessors.
  const Case cases[] = {
      {"SYS$APP", "App", false, "name", false},     {"SYS$APP", "App", false, "base", false},
      {"SYS$APP", "App", false, "title", true},     {"CONTRACT", "Contract", false, "name", true},
      {"CONTRACT", "Contract", true, "owner", false}, {"CONTRACT", "Contract", true, "versionMinor", false},
      {"CONTRACT", "Contract", true, "Owner", true},
  };
  for (const Case& c : cases) {
    RefPtr<TScriptDataClass> cls = New<TScriptDataClass>(c.name, c.jsName);
    cls->Document = c.document;
    cls->Field("F", c.field);
    const std::string text = Generate(cls.get());
    const std::string field = c.field;
    SCOPED_TRACE(std::string(c.jsName) + "." + field);
    // The static getter must exist in either case, as it hands out the field object and does not
    // touch a record's value.
    EXPECT_EQ(Occurrences(text, "  static get " + field + "() {\n    return this.dataClass." + field + ";\n"), 1);
    // Two private slots are expected, one in the data class and one in the lookup field class.
    EXPECT_EQ(Occurrences(text, "  #" + field + " = undefined;\n"), 2);
    // The pattern includes the body because the data class and the lookup field class also have a
    // getter with this head. The call to #get_ marks the record's own accessor.
    EXPECT_EQ(Occurrences(text, "  get " + field + "() {\n    return this.#get_" + field + "();\n"), c.accessors ? 1 : 0);
    EXPECT_EQ(Occurrences(text, "  set " + field + "(value) {\n"), c.accessors ? 1 : 0);
  }
}

// Covers the two ways an application reaches the class. The SYS$ class loads it inside
// __initialize with a dynamic import, and the ordinary class names it in an import statement at
// the top of the text.
TEST(JsClassScriptTest, EditorAndSearchApplicationsAreImportedOrLoadedAtInitialisation) {
  struct Case {
    const char* name;
    const char* app;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
  };
  // The imported name is the part after the last dot, or the whole name if there is no dot:
  // tools.editors.CustomerEditor and CustomerEditor both give CustomerEditor. With an empty
  // application the SYS$ class keeps an empty __initialize and gets no editorApp getter.
  const Case cases[] = {
      {"SYS$CUSTOMER",
       "tools.editors.CustomerEditor",
       {"  static #editorApp = undefined;\n  static get editorApp() {\n    return Customer.#editorApp;\n  }\n",
        "  static async __initialize() {\n"
        "    Customer.#editorApp = (await import(`velmoran:tools.editors.CustomerEditor`))?.[`CustomerEditor`];\n"
        "  }\n"},
       {"import {"}},
      {"CUSTOMER",
       "tools.editors.CustomerEditor",
       {"import {CustomerEditor} from \"velmoran:tools.editors.CustomerEditor\";\r\n",
        "  static get editorApp() {\n    return CustomerEditor;\n  }\n"},
       {"__initialize", "#editorApp"}},
      {"CUSTOMER",
       "CustomerEditor",
       {"import {CustomerEditor} from \"velmoran:CustomerEditor\";\r\n",
        "  static get editorApp() {\n    return CustomerEditor;\n  }\n"},
       {}},
      {"SYS$CUSTOMER", "", {"  static async __initialize() {\n  }\n"}, {"editorApp"}},
      // A template literal of the application's name evaluates nothing.
      {"SYS$CUSTOMER",
       "tools`${x}`.Editor",
       {"    Customer.#editorApp = (await import(`velmoran:tools\\`\\${x}\\`.Editor`))?.[`Editor`];\n"},
       {}},
  };
  for (const Case& c : cases) {
    // The script name stays Customer in all rows, so the difference in the output comes from the
    // database name and the application.
    RefPtr<TScriptDataClass> cls = New<TScriptDataClass>(c.name, "Customer");
    cls->Editor = c.app;
    const std::string text = Generate(cls.get());
    SCOPED_TRACE(text);
    for (const std::string& e : c.expected) EXPECT_EQ(Occurrences(text, e), 1) << e;
    for (const std::string& a : c.absent) EXPECT_EQ(Occurrences(text, a), 0) << a;
  }
  // With both applications set, one __initialize loads them in turn, editor first, and the getters
  // follow the same order.
  RefPtr<TScriptDataClass> both = New<TScriptDataClass>("SYS$CUSTOMER", "Customer");
  both->Editor = "tools.Edit";
  both->Search = "tools.Find";
  const std::string text = Generate(both.get());
  EXPECT_NE(text.find("  static async __initialize() {\n"
                      "    Customer.#editorApp = (await import(`velmoran:tools.Edit`))?.[`Edit`];\n"
                      "    Customer.#searchApp = (await import(`velmoran:tools.Find`))?.[`Find`];\n"
                      "  }\n"),
            std::string::npos);
  EXPECT_LT(text.find("static get editorApp()"), text.find("static get searchApp()"));
}

// The argument of __getD counts the details that are written, not the dependencies that are
// declared, so the entries left out in between must not use up a number.
TEST(JsClassScriptTest, DetailsAreNumberedAmongTheEmittedOnes) {
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>("ITEM", "Item");
  RefPtr<TScriptDataClass> note = New<TScriptDataClass>("NOTE", "Note");
  RefPtr<TScriptDataClass> invoice = Invoice();
  // Of the five dependencies only items and notes are written. Items differs from items just by
  // case, customer is a lookup dependency, and the fourth has an empty name. That makes items
  // detail 0 and notes detail 1, although notes is the fifth one declared.
  invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
  invoice->Dependency("Items", Dep::MasterDetailDependency, note.get());
  invoice->Dependency("customer", Dep::LookupDependency, item.get());
  invoice->Dependency("", Dep::MasterDetailDependency, item.get());
  invoice->Dependency("notes", Dep::MasterDetailDependency, note.get());
  const std::string text = Generate(invoice.get());
  EXPECT_EQ(Occurrences(text, "  get items() {\n    return this.__getD(0); \n  }\n"), 1);
  EXPECT_EQ(Occurrences(text, "  get notes() {\n    return this.__getD(1); \n  }\n"), 1);
  EXPECT_EQ(Occurrences(text, "__getD("), 2);
  EXPECT_EQ(Occurrences(text, "  static get items() {\n    return this.dataClass.items;\n  }\n"), 1);
  // The detail's data class is created with an empty alias and with the owning data class as its
  // parent, the last two arguments that as() also passes on.
  EXPECT_EQ(Occurrences(text, "      this.#notes = new Note__Class(\"NOTE\", \"Note\", \"\", this);\n"), 1);
  // A dependency that is left out must leave no trace, neither a getter nor a field object.
  EXPECT_EQ(Occurrences(text, "customer"), 0);
  // Without the details flag the relations are not read.
  invoice->Details = false;
  // The dependencies are still attached to the class here, so the flag alone is what removes them.
  EXPECT_EQ(Occurrences(Generate(invoice.get()), "__getD("), 0);
}

TEST(JsClassScriptTest, TheSpecialClassesExtendTheirOwnBases) {
  struct Case {
    const char* name;
    const char* jsName;
    std::vector<std::string> expected;
  };
  // The database name and the script name are given separately, as in LOG$INVOICE with InvoiceLog.
  // In the App row the data class and lookup field still extend the ordinary bases; only the
  // record and list bases change. Its constructor passes on arguments instead of a data class, and
  // Apps has no constructor, so its class getter follows the head directly. For Grantee, baseClass
  // returns the native __Grantee rather than undefined.
  const Case cases[] = {
      {"SYS$APP",
       "App",
       {"class App__Class extends __Class { \n", "class App__LookupField extends __Field { \n",
        "class App extends __App { \n", "  constructor(args = undefined) {\n    super(args);\n  }\n",
        "class Apps extends __Apps { \n  get class() {\n",
        "__register_class_derived_from___app(\"__App\", \"App\", App, App.dataClass);\r\n",
        "__register_class_derived_from___apps(\"__Apps\", \"Apps\", Apps);\r\n"}},
      {"SYS$GRANTEE",
       "Grantee",
       {"class Grantee extends __Grantee { \n", "class Grantees extends __Grantees { \n",
        "  static get baseClass() {\n    return __Grantee;\n  }\n",
        "__register_class_derived_from___grantee(\"__Grantee\", \"Grantee\", Grantee, Grantee.dataClass);\r\n"}},
      {"LOG$INVOICE",
       "InvoiceLog",
       {"class InvoiceLog extends __log { \n", "class InvoiceLogs extends __logs { \n",
        "__register_class_derived_from___logs(\"__logs\", \"InvoiceLogs\", InvoiceLogs);\r\n",
        "  static async __initialize() {\n"}},
  };
  for (const Case& c : cases) {
    RefPtr<TScriptDataClass> cls = New<TScriptDataClass>(c.name, c.jsName);
    const std::string text = Generate(cls.get());
    // Requiring exactly one match also catches a head or registration that is written twice.
    for (const std::string& e : c.expected) EXPECT_EQ(Occurrences(text, e), 1) << c.name << ": " << e;
  }
}

// Two placeholders are filled in all three outside texts: {CLASS} becomes the database name
// INVOICE and {JSCLASS} the script name Invoice.
TEST(JsClassScriptTest, LayoutScriptAndExtraTextAreFilledWithTheClassNames) {
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->Layout = "{ name: \"{CLASS}\" },\r\n{ name: \"x\" }";
  invoice->Script = "  static describe() { return \"{JSCLASS} of {CLASS}\"; }";
  const std::string text = Generate(invoice.get(), nullptr, false, false, false, false, "  static extra = '{JSCLASS}s';\n");
  // The text now opens with a helper L that passes a template literal to performLocalization with
  // this class's localization. It refers to Invoice inside its body, so it can stand before the
  // class as long as it is not called earlier.
  EXPECT_TRUE(text.starts_with("function L(literals, ...values) {\n"
                               "  return performLocalization(Invoice.localization, literals, ...values);\n"
                               "}\n\r\n"));
  // The line break inside the layout stays \r\n, and the line after it is indented by two tabs.
  EXPECT_NE(text.find("      this.__attributesLayout = new Attributes({ name: \"INVOICE\" },\r\n\t\t{ name: \"x\" });\n"),
            std::string::npos);
  // Script and extra text are each followed directly by a closing brace, so they must sit at the
  // end of different classes.
  EXPECT_NE(text.find("  static describe() { return \"Invoice of INVOICE\"; }\n}\r\n"), std::string::npos);
  EXPECT_NE(text.find("  static extra = 'Invoices';\n}\r\n"), std::string::npos);
  // With omitScript set, the record class closes right after its last setter, without the blank
  // line that stands there in kInvoiceText.
  const std::string omitted = Generate(invoice.get(), nullptr, false, false, false, true);
  EXPECT_EQ(Occurrences(omitted, "describe"), 0);
  EXPECT_NE(omitted.find("    this.#set_no(value);\n  }\n}\r\n"), std::string::npos);
}

// The field names here match words the accessor templates might use for the type and the index. If
// those values were filled in over names already placed, #set_FieldType would lose its name. The
// expected lines keep the names and still carry the right index and raw type: 1 with Integer and 2
// with String.
TEST(JsClassScriptTest, FieldNamesThatSpellPlaceholdersStayNames) {
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->Field("FT", "FieldType", dtInteger);
  invoice->Field("FI", "FieldIndex");
  const std::string text = Generate(invoice.get());
  EXPECT_NE(text.find("  #get_FieldType = ()=> this.__getV(1);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_FieldType = (v)=> this.__setV(1, v, AttributeRawType.Integer);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_FieldIndex = (v)=> this.__setV(2, v, AttributeRawType.String);\n"), std::string::npos);
}

// Script names are written into the text as bare identifiers, where quoting cannot help, so an
// unusable name has to be left out together with what depends on it.
TEST(JsClassScriptTest, ScriptNamesThatAreNoIdentifiersAreLeftOutWithOneWarning) {
  struct Case {
    const char* what;
    std::function<void(TScriptDataClass&)> spoil;
    bool text;  // the class is still written
  };
  // This class has a valid database name and an unusable script name, which lets the later rows
  // reach the check through a lookup, a detail or a base.
  RefPtr<TScriptDataClass> bad = New<TScriptDataClass>("BAD", kBreakout);
  // Each row spoils one place. The field row adds two fields with the same bad name, and the
  // detail row has a bad name and a bad class, yet each still expects one warning. In tools.x-y
  // just the last part counts, and the hyphen makes it invalid. Without a usable name for the
  // class or its base nothing can be written, so those two rows expect empty text.
  const Case cases[] = {
      {"class", [](TScriptDataClass& c) { c.JSName = kBreakout; }, false},
      {"field", [](TScriptDataClass& c) { c.Field("X", kBreakout); c.Field("Y", kBreakout); }, true},
      {"looked-up class", [&](TScriptDataClass& c) { c.LookupField("X", "x", "BAD", bad.get()); }, true},
      {"detail", [&](TScriptDataClass& c) { c.Dependency(kBreakout, Dep::MasterDetailDependency, bad.get()); }, true},
      {"detail class", [&](TScriptDataClass& c) { c.Dependency("bads", Dep::MasterDetailDependency, bad.get()); }, true},
      {"editor", [](TScriptDataClass& c) { c.Editor = std::string("tools.") + kBreakout; }, true},
      {"search", [](TScriptDataClass& c) { c.Search = "tools.x-y"; }, true},
      {"base class", [&](TScriptDataClass&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The base is passed when the class is created, so this row is set up here and its spoil
    // function does nothing.
    RefPtr<TScriptDataClass> invoice =
        std::string(c.what) == "base class" ? New<TScriptDataClass>("INVOICE", "Invoice", bad.get()) : Invoice();
    c.spoil(*invoice);
    TReports reports;
    const std::string text = Generate(invoice.get(), &reports);
    // An ASSERT, because the next lines read the first report and there must be one.
    ASSERT_EQ(reports.Items.size(), 1u);
    EXPECT_EQ(reports.Items[0].Kind, 1);
    EXPECT_EQ(reports.Items[0].Depth, 5);
    EXPECT_NE(reports.Items[0].Message.find("is not a valid identifier"), std::string::npos);
    EXPECT_EQ(!text.empty(), c.text);
    // Neither bad name may appear in the output, not even in a string or a comment.
    EXPECT_EQ(text.find("x(\""), std::string::npos);
    EXPECT_EQ(text.find("x-y"), std::string::npos);
    if (c.text) {
      // The valid field keeps its index 0 and its accessor, so leaving out a bad part does not
      // disturb the rest of the class.
      EXPECT_NE(text.find("  #get_no = ()=> this.__getV(0);\n"), std::string::npos);
    }
  }
}

// ---- evaluated ---------------------------------------------------------------------------------

class JsClassScriptEvalTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    ASSERT_EQ(EvalText(ReadFixture("stand_ins.js") + "\n'ready'"), "ready");
  }
};

TEST_F(JsClassScriptEvalTest, ASmallClassRunsOverItsBases) {
  // One write and one read of no must reach the record as __setV and __getV in that order. The
  // rest reads field and class objects, which must leave calls unchanged.
  const std::string result = EvalText(Generate(Invoice().get()) + R"JS(
    const r = new Invoice();
    r.no = 'A-1';
    const f = Invoice.no;
    JSON.stringify({
      value: r.no, calls, registered,
      field: [f instanceof __Field, f.dataClass === Invoice.dataClass, f.fieldIndex, f.fieldSource,
              f.fieldDatabaseName, f.fieldName, f.fieldParent],
      lookupField: new Invoice__LookupField(Invoice.dataClass).no.fieldParent instanceof Invoice__LookupField,
      dataClass: [r.boundClass === Invoice.dataClass, Invoice.dataClass.classDatabaseName,
                  Invoice.dataClass.className, Invoice.dataClass.localization.name],
      base: Invoice.baseClass, root: Invoice.rootClass === Invoice, list: new Invoices().boundClass === Invoice.dataClass,
    });
  )JS");
  // Undefined is visible in two ways: Invoice.baseClass leaves no "base" key at all, and
  // fieldParent, being an array element, appears as null. The 258 is the recorded value of
  // AttributeRawType.String.
  EXPECT_EQ(result,
            R"({"value":"A-1","calls":[["__setV",0,"A-1",258],["__getV",0]],)"
            R"("registered":[["__record","__Record","Invoice","class Invoice","dataClass INVOICE"],)"
            R"(["__records","__Records","Invoices","class Invoices"]],)"
            R"("field":[true,true,0,"INVOICE","NO","no",null],"lookupField":true,)"
            R"("dataClass":[true,"INVOICE","Invoice","INVOICE"],"root":true,"list":true})");
}

TEST_F(JsClassScriptEvalTest, AccessorsReachTheRecordWithIndexAndRawType) {
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  customer->Field("NAME", "name");
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>("INVOICE", "Invoice");
  struct Case {
    const char* name;
    const char* jsName;
    TFieldDataType type;
    bool system;
    const char* written;  // the recorded setter call for the value 1, "" for no setter
  };
  // The index in the expected call is the row's position, so rows must not be reordered without
  // changing the numbers. ID is a system field that can still be written; the other system fields
  // have no setter. A boolean written as 1 arrives as "T" with the raw type of a string.
  const Case cases[] = {
      {"ID", "id", dtVarString, true, R"(["__setV",0,1,258])"},
      {"CDAT", "createdOn", dtDateTime, true, ""},
      {"MDAT", "modifiedOn", dtDateTime, true, ""},
      {"RHASH", "hash", dtVarString, true, ""},
      {"MAJOR", "major", dtInteger, true, ""},
      {"MINOR", "minor", dtInteger, true, ""},
      {"MAJOR", "plainMajor", dtInteger, false, R"(["__setV",6,1,3])"},
      {"PAID", "paid", dtBoolean, false, R"(["__setV",7,"T",258])"},
      {"AMOUNT", "amount", dtCurrency, false, R"(["__setV",8,1,6])"},
      {"COUNT", "count", dtLargeint, false, R"(["__setV",9,1,20])"},
      {"DUE", "due", dtDate, false, R"(["__setV",10,1,7])"},
      {"SCAN", "scan", dtBlob, false, R"(["__setV",11,1,8209])"},
      {"RATE", "rate", dtFMTBcd, false, R"(["__setV",12,1,0])"},
      {"DATA", "data", dtObject, false, R"(["__setV",13,1,73])"},
      {"TOTAL", "total", dtDouble, false, ""},             // read-only
      {"CUST_NAME", "customerName", dtVarString, false, ""},  // a field of the looked-up class
  };
  for (const Case& c : cases) {
    // TOTAL and CUST_NAME are ordinary fields that lose their setter for other reasons: one is
    // marked read-only and the other has level 1.
    TClassField* f = c.system ? invoice->SystemField(c.name, c.jsName, c.type) : invoice->Field(c.name, c.jsName, c.type);
    if (std::string(c.name) == "TOTAL") f->SetReadOnly(true);
    if (std::string(c.name) == "CUST_NAME") f->SetLevel(1);
  }
  // The 16 rows above take indexes 0 to 15, which makes these lookups 16 and 17.
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  invoice->LookupField("PAYER", "payer", "CUSTOMER", customer.get());
  const std::string text = GenerateCached(invoice.get());
  EXPECT_EQ(Occurrences(text, "importFromCache(\"class:Customer\")"), 1);
  // Each class text runs in its own block, so the Customer declared here and the Customer that
  // Invoice imports with let are separate bindings. The assignment to modules has to come first,
  // as the import reads from there.
  const std::string modules = "{\n" + GenerateCached(customer.get()) +
                              "modules['class:Customer'] = {Customer, Customers, Customer__Class, Customer__LookupField};\n}\n";
  // The loop writes 1 through each setter and notes the first call; a property without a setter
  // gives just its name and a colon. Then 'F' must read back as false, although a non-empty string
  // is true in JavaScript. The four calls for paid come before those for customer, so slice(4)
  // keeps the last two.
  const std::string result = EvalText(modules + "{\n" + text + R"JS(
    const r = new Invoice();
    const out = [];
    for (const name of Object.getOwnPropertyNames(Invoice.prototype)) {
      const d = Object.getOwnPropertyDescriptor(Invoice.prototype, name);
      if (!d.get || name === 'class' || name === 'dataClass') continue;
      calls.length = 0;
      if (d.set) r[name] = 1;
      out.push(name + ':' + (calls.length ? JSON.stringify(calls[0]) : ''));
    }
    calls.length = 0;
    r.paid = 'F'; const notPaid = r.paid; r.paid = true; const paid = r.paid;
    const c = new Customer();
    r.customer = c;
    out.push(JSON.stringify([notPaid, paid, r.customer === c, calls.slice(4).map((x) => x[0] + x[1])]));
    out.push(Invoice.customer.constructor.name + ' ' + (Invoice.customer.name.fieldParent === Invoice.customer));
    out.join('\n');
  }
  )JS");
  // Builds the same lines from the table. The ID row, for example, gives id:["__setV",0,1,258].
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.jsName) + ":" + c.written + "\n";
  expected += "customer:[\"__setL\",16,1]\npayer:[\"__setL\",17,1]\n";
  expected += R"([false,true,true,["__setL16","__getL16"]])" "\nCustomer__LookupField true";
  EXPECT_EQ(result, expected);
}

TEST_F(JsClassScriptEvalTest, OutsideNamesStayInsideTheirLiterals) {
  // The name contains what would end a double-quoted string or a template literal, or break a
  // line. If it escaped from its literal, the assignment would create a global pwned and the first
  // result would not be "undefined".
  const std::string tricky = "NO\"); globalThis.pwned = 1; (\"`${1}`\\\n";
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>(tricky, "Invoice");
  invoice->Field(tricky, "no");
  // The source is a separate argument of the field object, so it is given the same name to test
  // that literal as well.
  invoice->Fields.Get(0)->SetSource(tricky);
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>(tricky, "Item");
  invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
  invoice->Editor = "tools`${globalThis.pwned = 2}`.Editor";
  const std::string items = "{\n" + GenerateCached(item.get()) +
                            "modules['class:Item'] = {Item, Items, Item__Class, Item__LookupField};\n}\n";
  const std::string apps = "modules['velmoran:tools`${globalThis.pwned = 2}`.Editor'] = {Editor: 'editor'};\n";
  const std::string result = EvalText(items + apps + "{\n" + GenerateCached(invoice.get()) + R"JS(
    const f = Invoice.no;
    JSON.stringify([typeof pwned, f.fieldSource, f.fieldDatabaseName, Invoice.dataClass.classDatabaseName,
                    Invoice.dataClass.localization.name, Invoice.dataClass.items.classDatabaseName, Invoice.editorApp]);
  }
  )JS");
  // The tricky name as JSON writes it, with quotes, backslash and line break escaped. Five equal
  // values mean that each literal gave back the original name unchanged.
  const std::string quoted = "\"NO\\\"); globalThis.pwned = 1; (\\\"`${1}`\\\\\\n\"";
  EXPECT_EQ(result, "[\"undefined\"," + quoted + "," + quoted + "," + quoted + "," + quoted + "," + quoted + ",\"editor\"]");
}

TEST_F(JsClassScriptEvalTest, TheSpecialClassesRegisterWithTheirNativeBases) {
  RefPtr<TScriptDataClass> app = New<TScriptDataClass>("SYS$APP", "App");
  app->Field("LABEL", "label");
  app->Field("TITLE", "title");
  // The constructor hands its argument to the base, so boundClass is the object and not a data
  // class. App.label and App.dataClass.label are the same object because the data class keeps the
  // field it built on the first read.
  const std::string result = EvalText(Generate(app.get()) + R"JS(
    const a = new App({ x: 1 });
    a.title = 't';
    JSON.stringify([a.boundClass, 'label' in App.prototype, App.label === App.dataClass.label, a.title, registered]);
  )JS");
  EXPECT_EQ(result, R"([{"x":1},false,true,"t",[["__app","__App","App","class App","dataClass SYS$APP"],)"
                    R"(["__apps","__Apps","Apps","class Apps"]]])");
}
