// The script classes written for a data class: the exact text of a small class, the text's
// variants by switch and by class, and the text evaluated over stand-ins of the classes it
// extends and calls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/script_text/js_class_script.h"
#include "client/script_text/js_class_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

using Dep = TDataClassTypes::DependencyType;

// The whole output is compared with this text, so spaces before line ends and the mix of line
// breaks count: lines inside a class end in \n, while a closing brace and each registration end in
// \r\n. The field NO is at position 0, and that 0 comes back in both __Field constructors and in
// __getV(0) and __setV(0, ...). The empty line before the record class's closing brace is where
// the class's script goes; it disappears when the script is omitted.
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
    "this.fieldName, this.fieldParent).__withAlias(alias);  \n"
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
  TReports reports;
  // The temporary reference returned by Invoice() lives until the end of the full expression, so
  // the raw pointer stays valid throughout the call. The comparison is by content, std::string
  // against a C string.
  EXPECT_EQ(Generate(Invoice().get(), &reports), kInvoiceText);
  EXPECT_TRUE(reports.Items.empty());
}

TEST(JsClassScriptTest, SwitchesChooseTheClassHeadsAndTheImportForm) {
  // The local reference keeps the looked-up class alive while each text is generated. The lookup
  // gives the text an import line, which the cases below need at its start.
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  struct Case {
    bool exportClasses, variables, cache;
    const char* head;     // of the record class
    const char* imports;  // the text's first line
  };
  // The second row sets both switches and expects the export head, so exporting takes precedence
  // over the variable form. The cache switch affects only the import line: an import statement
  // without it, a let with importFromCache with it. The plural Customers is the script name of the
  // records class.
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
    // The same precedence as in the table: export first, then variables, then the plain form. The
    // plain pattern starts with a line break so that it matches only a class at the start of a
    // line, and the import line above guarantees such a break even before the first class. The
    // count of 4 covers the data class, lookup field, record and records classes, so none may keep
    // a different form.
    const std::string form = c.exportClasses ? "export class " : c.variables ? " = class extends " : "\nclass ";
    EXPECT_EQ(Occurrences(text, form), 4);
  }
}

// References come from five sources: the base class, the editor, the search application, lookup
// fields and details. The imports are expected in the order Doc, InvoiceEditor, Customer, Item,
// and each repeated or self reference below must add no line of its own.
TEST(JsClassScriptTest, EachReferencedClassIsImportedOnceAndTheClassItselfNever) {
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  RefPtr<TScriptDataClass> base = New<TScriptDataClass>("DOC", "Doc");
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>("ITEM", "Item");
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>("INVOICE", "Invoice", base.get());
  invoice->Editor = "tools.editors.InvoiceEditor";
  // The same application as the editor, so the two together give a single import line.
  invoice->Search = "tools.editors.InvoiceEditor";
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  // A second lookup of CUSTOMER, which must reuse the import made for the field CUST.
  invoice->LookupField("PAYER", "payer", "CUSTOMER", customer.get());
  // A lookup of the class by itself. Importing Invoice here would declare a name that the text
  // itself defines as a class.
  invoice->LookupField("PARENT", "parent", "INVOICE", invoice.get());
  invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
  invoice->Dependency("copies", Dep::MasterDetailDependency, invoice.get());
  const std::string text = GenerateCached(invoice.get());
  // The expected start runs on into the first class head, so no further import can stand between
  // the Item line and the class.
  const std::string expected =
      "let {Doc, Docs, Doc__Class, Doc__LookupField} = importFromCache(\"class:Doc\");\r\n"
      "let {InvoiceEditor} = importFromCache(\"velmoran:tools.editors.InvoiceEditor\");\r\n"
      "let {Customer, Customers, Customer__Class, Customer__LookupField} = importFromCache(\"class:Customer\");\r\n"
      "let {Item, Items, Item__Class, Item__LookupField} = importFromCache(\"class:Item\");\r\n"
      "\r\n"
      "class Invoice__Class extends Doc__Class { \n";
  EXPECT_TRUE(text.starts_with(expected)) << text;
  // Counting over the whole text also rules out an import further down: Doc, InvoiceEditor,
  // Customer and Item make 4.
  EXPECT_EQ(Occurrences(text, "importFromCache("), 4);
  // The base replaces the general parents in the other classes too: __Field becomes
  // Doc__LookupField and __Records becomes Docs.
  EXPECT_NE(text.find("class Invoice__LookupField extends Doc__LookupField { \n"), std::string::npos);
  EXPECT_NE(text.find("class Invoices extends Docs { \n"), std::string::npos);
  EXPECT_NE(text.find("  static get baseClass() {\n    return Doc;\n  }\n"), std::string::npos);
  // Doc has no base of its own, so it is the root as well as the direct base. A class without a
  // base names itself as root, as in kInvoiceText.
  EXPECT_NE(text.find("  static get rootClass() {\n    return Doc;\n  }\n"), std::string::npos);
}

TEST(JsClassScriptTest, AnUnknownLookedUpClassIsReportedOnceAndTheFieldStaysALookup) {
  RefPtr<TScriptDataClass> invoice = Invoice();
  // The field names a class but has no class object, which is how a class unknown to the session
  // looks to the generator.
  invoice->LookupField("AGENT", "agent", "AGENT", nullptr);
  TReports reports;
  const std::string text = Generate(invoice.get(), &reports);
  // The message names the field by script names, Invoice.agent, and the missing class by its
  // database name. Comparing the whole vector also checks that the report comes once, although the
  // field is used in several of the generated classes.
  const std::vector<TReport> expected = {
      {2, "Lookup field's Invoice.agent DataClass AGENT does not exist in the system!", 5}};
  EXPECT_EQ(reports.Items, expected);
  // The field must not fall back to the plain field object that a data field would get. Its
  // position is 1 because NO, added by Invoice(), has position 0.
  EXPECT_NE(text.find("      this.#agent = new __Field(this, 1, \"INVOICE\", \"AGENT\", \"agent\", undefined);\n"),
            std::string::npos);
  // Lookup accessors use __getL and __setL in place of __getV and __setV, and the setter passes no
  // AttributeRawType.
  EXPECT_NE(text.find("  #get_agent = ()=> this.__getL(1);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_agent = (v)=> this.__setL(1, v);\n"), std::string::npos);
  // With no class object there is nothing to import. The word "import" also occurs in
  // importFromCache, so this one count covers both forms.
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
  // The excluded names depend on the kind of class: name and base are left out for SYS$APP, while
  // name is an ordinary field in CONTRACT. A document class leaves out owner, versionMinor and
  // checkedOutBy. The comparison is case-sensitive, so Owner keeps its accessors.
  const Case cases[] = {
      {"SYS$APP", "App", false, "name", false},     {"SYS$APP", "App", false, "base", false},
      {"SYS$APP", "App", false, "title", true},     {"CONTRACT", "Contract", false, "name", true},
      {"CONTRACT", "Contract", true, "owner", false}, {"CONTRACT", "Contract", true, "versionMinor", false},
      {"CONTRACT", "Contract", true, "Owner", true},
      // The document member of the user who checked the document out stays the record's own.
      {"CONTRACT", "Contract", true, "checkedOutBy", false}, {"CONTRACT", "Contract", false, "checkedOutBy", true},
  };
  for (const Case& c : cases) {
    RefPtr<TScriptDataClass> cls = New<TScriptDataClass>(c.name, c.jsName);
    cls->Document = c.document;
    cls->Field("F", c.field);
    const std::string text = Generate(cls.get());
    const std::string field = c.field;
    SCOPED_TRACE(std::string(c.jsName) + "." + field);
    // The static getter on the record class is expected in every case, because it leads to the
    // field object and not to a record's value.
    EXPECT_EQ(Occurrences(text, "  static get " + field + "() {\n    return this.dataClass." + field + ";\n"), 1);
    // Two declarations: one in the data class and one in the lookup field class, both of which
    // create the field object on first use.
    EXPECT_EQ(Occurrences(text, "  #" + field + " = undefined;\n"), 2);
    // The getter's body is part of the pattern because the data class and the lookup field class
    // also have a getter with this name, which returns the field object. Only the record's own
    // accessor calls #get_.
    EXPECT_EQ(Occurrences(text, "  get " + field + "() {\n    return this.#get_" + field + "();\n"), c.accessors ? 1 : 0);
    EXPECT_EQ(Occurrences(text, "  set " + field + "(value) {\n"), c.accessors ? 1 : 0);
  }
}

TEST(JsClassScriptTest, EditorAndSearchApplicationsAreImportedOrLoadedAtInitialisation) {
  struct Case {
    const char* name;
    const char* app;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
  };
  // For the SYS$ classes the application is loaded by an awaited import in __initialize and kept
  // in a private static member; for CUSTOMER it is imported at the head of the text. The imported
  // name is the part after the last dot, so tools.editors.CustomerEditor gives CustomerEditor, and
  // a name without a dot is used whole. With no application, a SYS$ class still gets an
  // __initialize with an empty body.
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
    RefPtr<TScriptDataClass> cls = New<TScriptDataClass>(c.name, "Customer");
    cls->Editor = c.app;
    const std::string text = Generate(cls.get());
    SCOPED_TRACE(text);
    for (const std::string& e : c.expected) EXPECT_EQ(Occurrences(text, e), 1) << e;
    for (const std::string& a : c.absent) EXPECT_EQ(Occurrences(text, a), 0) << a;
  }
  // With both applications set there is one __initialize, which awaits the editor before the
  // search application.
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

// The number passed to __getD is the position among the details written, not among the
// dependencies. Of the five added here only items and notes are written: items gets 0, and notes
// gets 1 although it is the fifth.
TEST(JsClassScriptTest, DetailsAreNumberedAmongTheEmittedOnes) {
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>("ITEM", "Item");
  RefPtr<TScriptDataClass> note = New<TScriptDataClass>("NOTE", "Note");
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
  // Differs from the detail before it only in case and is not written, so it must not use up a
  // number.
  invoice->Dependency("Items", Dep::MasterDetailDependency, note.get());
  // Only master-detail relations become details; this lookup relation is skipped, as is the next
  // one, which has no script name.
  invoice->Dependency("customer", Dep::LookupDependency, item.get());
  invoice->Dependency("", Dep::MasterDetailDependency, item.get());
  invoice->Dependency("notes", Dep::MasterDetailDependency, note.get());
  const std::string text = Generate(invoice.get());
  EXPECT_EQ(Occurrences(text, "  get items() {\n    return this.__getD(0); \n  }\n"), 1);
  EXPECT_EQ(Occurrences(text, "  get notes() {\n    return this.__getD(1); \n  }\n"), 1);
  EXPECT_EQ(Occurrences(text, "__getD("), 2);
  EXPECT_EQ(Occurrences(text, "  static get items() {\n    return this.dataClass.items;\n  }\n"), 1);
  // The arguments follow the order used by as(alias): database name, script name, alias, parent.
  // The alias is empty and the parent is the data class that owns the detail.
  EXPECT_EQ(Occurrences(text, "      this.#notes = new Note__Class(\"NOTE\", \"Note\", \"\", this);\n"), 1);
  EXPECT_EQ(Occurrences(text, "customer"), 0);
  // Without the details flag the relations are not read.
  invoice->Details = false;
  EXPECT_EQ(Occurrences(Generate(invoice.get()), "__getD("), 0);
}

TEST(JsClassScriptTest, TheSpecialClassesExtendTheirOwnBases) {
  struct Case {
    const char* name;
    const char* jsName;
    std::vector<std::string> expected;
  };
  // The registration function's name ends in the base's name in lower case: __App gives
  // __register_class_derived_from___app. For SYS$APP the record constructor takes args instead of
  // a data class, the records class begins with its class getter and has no constructor, and the
  // data class and lookup field class keep their general parents. Grantee names __Grantee as its
  // base class, where an ordinary class without a base returns undefined.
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
    for (const std::string& e : c.expected) EXPECT_EQ(Occurrences(text, e), 1) << c.name << ": " << e;
  }
}

TEST(JsClassScriptTest, LayoutScriptAndExtraTextAreFilledWithTheClassNames) {
  RefPtr<TScriptDataClass> invoice = Invoice();
  // {CLASS} stands for the database name INVOICE and {JSCLASS} for the script name Invoice. The
  // line break in the layout shows how further lines are indented: two tabs are put after it.
  invoice->Layout = "{ name: \"{CLASS}\" },\r\n{ name: \"x\" }";
  invoice->Script = "  static describe() { return \"{JSCLASS} of {CLASS}\"; }";
  const std::string text = Generate(invoice.get(), nullptr, false, false, false, false, "  static extra = '{JSCLASS}s';\n");
  // The localization function L comes before everything else and is bound to this class by its
  // script name. The plain class in kInvoiceText has no such function.
  EXPECT_TRUE(text.starts_with("function L(literals, ...values) {\n"
                               "  return performLocalization(Invoice.localization, literals, ...values);\n"
                               "}\n\r\n"));
  EXPECT_NE(text.find("      this.__attributesLayout = new Attributes({ name: \"INVOICE\" },\r\n\t\t{ name: \"x\" });\n"),
            std::string::npos);
  // The script and the extra text are each expected directly before a closing brace, so they end
  // two different classes. In the extra text the letter after {JSCLASS} is kept, which turns it
  // into Invoices.
  EXPECT_NE(text.find("  static describe() { return \"Invoice of INVOICE\"; }\n}\r\n"), std::string::npos);
  EXPECT_NE(text.find("  static extra = 'Invoices';\n}\r\n"), std::string::npos);
  const std::string omitted = Generate(invoice.get(), nullptr, false, false, false, true);
  EXPECT_EQ(Occurrences(omitted, "describe"), 0);
  // Without the script the record class closes right after its last accessor, and the empty line
  // seen in kInvoiceText is gone too.
  EXPECT_NE(omitted.find("    this.#set_no(value);\n  }\n}\r\n"), std::string::npos);
}

TEST(JsClassScriptTest, FieldNamesThatSpellPlaceholdersStayNames) {
  // The names FieldType and FieldIndex must come through unchanged in the accessor names, while
  // the real position and type are still filled in beside them. If a name already inserted were
  // replaced again, #set_FieldType would lose its name. FT is at position 1 with an integer type,
  // FI at position 2 with the default string type.
  RefPtr<TScriptDataClass> invoice = Invoice();
  invoice->Field("FT", "FieldType", dtInteger);
  invoice->Field("FI", "FieldIndex");
  const std::string text = Generate(invoice.get());
  EXPECT_NE(text.find("  #get_FieldType = ()=> this.__getV(1);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_FieldType = (v)=> this.__setV(1, v, AttributeRawType.Integer);\n"), std::string::npos);
  EXPECT_NE(text.find("  #set_FieldIndex = (v)=> this.__setV(2, v, AttributeRawType.String);\n"), std::string::npos);
}

TEST(JsClassScriptTest, ScriptNamesThatAreNoIdentifiersAreLeftOutWithOneWarning) {
  struct Case {
    const char* what;
    std::function<void(TScriptDataClass&)> spoil;
    bool text;  // the class is still written
  };
  RefPtr<TScriptDataClass> bad = New<TScriptDataClass>("BAD", kBreakout);
  // Each case spoils one thing and expects a single warning, even where the bad name occurs twice:
  // two fields share it in "field", and in "detail" both the relation and its class carry it. The
  // text is empty only when the class itself or its base has the bad name; otherwise just the
  // affected member is left out.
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
    // A base can be given only at construction, so this case is chosen here by its label and its
    // spoil function does nothing.
    RefPtr<TScriptDataClass> invoice =
        std::string(c.what) == "base class" ? New<TScriptDataClass>("INVOICE", "Invoice", bad.get()) : Invoice();
    c.spoil(*invoice);
    TReports reports;
    const std::string text = Generate(invoice.get(), &reports);
    // ASSERT ends the test at once, since Items[0] below must not be read from an empty list.
    ASSERT_EQ(reports.Items.size(), 1u);
    EXPECT_EQ(reports.Items[0].Kind, 1);
    EXPECT_EQ(reports.Items[0].Depth, 5);
    EXPECT_NE(reports.Items[0].Message.find("is not a valid identifier"), std::string::npos);
    EXPECT_EQ(!text.empty(), c.text);
    // This is the tail of kBreakout, so finding it would mean that the name had reached the text.
    // The next check does the same for the search application's name.
    EXPECT_EQ(text.find("x(\""), std::string::npos);
    EXPECT_EQ(text.find("x-y"), std::string::npos);
    if (c.text) {
      // The rest of the class is still written: NO keeps position 0 and its accessor.
      EXPECT_NE(text.find("  #get_no = ()=> this.__getV(0);\n"), std::string::npos);
    }
  }
}

// ---- evaluated ---------------------------------------------------------------------------------
