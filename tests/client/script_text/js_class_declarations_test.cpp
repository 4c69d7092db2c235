// The TypeScript declarations of the script classes of data classes: placement, members,
// the collection methods and query block, and the compiler's verdict on a set of classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/script_text/js_class_declarations.h"
#include "js_class_fixture.h"
#include "support/type_script_compiler.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

namespace fs = std::filesystem;
using Dep = TDataClassTypes::DependencyType;

// Without a collector the reports go into a local one that lives until the call returns, so tests
// that don't care about reports can leave the argument out. The extra text is handed on to the
// generator, which places it at the end of the collection class.
std::string Declare(IDataClass* c, TReports* reports = nullptr, const std::string& extra = {}) {
  TReports ignored;
  return JSGenerate_ClassTypeDefines(c, extra, (reports ? reports : &ignored)->Callback());
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The classes of an application: plain, derived, with lookups and details, the special
// system classes, a document class and a change-log class.
struct TClassSet {
  // The members are initialized in the order they are declared, and derived classes take the
  // pointer of their parent: item must stay above specialItem, and grantee above user. The set
  // holds the references, so it has to outlive the raw pointers taken from it.
  RefPtr<TScriptDataClass> customer = New<TScriptDataClass>("CUSTOMER", "Customer");
  RefPtr<TScriptDataClass> item = New<TScriptDataClass>("ITEM", "Item");
  RefPtr<TScriptDataClass> specialItem = New<TScriptDataClass>("SPECIAL_ITEM", "SpecialItem", item.get());
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>("INVOICE", "Invoice");
  RefPtr<TScriptDataClass> app = New<TScriptDataClass>("SYS$APP", "App");
  RefPtr<TScriptDataClass> grantee = New<TScriptDataClass>("SYS$GRANTEE", "Grantee");
  RefPtr<TScriptDataClass> user = New<TScriptDataClass>("SYS$USER", "User", grantee.get());
  RefPtr<TScriptDataClass> document = New<TScriptDataClass>("SYS$DOCUMENT", "Document");
  RefPtr<TScriptDataClass> invoiceLog = New<TScriptDataClass>("LOG$INVOICE", "InvoiceLog");

  // Gives the classes one field for each case the tests look at. System fields and the read-only
  // TOTAL get a getter but no setter. AGENT names a class with no object behind it, which makes
  // the generator report it and fall back to a string. POS appears in both item and specialItem,
  // so a derived class redeclares a field of its parent.
  TClassSet() {
    customer->SystemField("ID", "id", dtVarString);
    customer->Field("NAME", "name");
    item->Field("POS", "position", dtInteger);
    specialItem->Field("POS", "position", dtInteger);
    specialItem->Field("SIZE", "size", dtDouble);
    invoice->SystemField("ID", "id", dtVarString);
    invoice->SystemField("CDAT", "createdOn", dtDateTime);
    invoice->Field("NO", "no");
    invoice->Field("PAID", "paid", dtBoolean);
    invoice->Field("TOTAL", "total", dtDouble)->SetReadOnly(true);
    invoice->Field("SCAN", "scan", dtBlob);
    invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
    invoice->LookupField("AGENT", "agent", "AGENT", nullptr);
    invoice->Dependency("items", Dep::MasterDetailDependency, item.get());
    app->Field("TITLE", "title");
    app->Editor = "tools.AppEditor";
    grantee->Field("NAME", "name");
    user->Field("NAME", "name");
    document->Document = true;
    document->LookupField("OWN", "holder", "SYS$USER", user.get());
    invoiceLog->Field("ACTION", "action");
  }
  // The pointers are borrowed from the set and valid only as long as it exists. A class added to
  // the set must be added here too, or the compiler test will not see it.
  std::vector<IDataClass*> All() const {
    return {customer.get(), item.get(), specialItem.get(), invoice.get(), app.get(),
            grantee.get(), user.get(), document.get(), invoiceLog.get()};
  }
};

}  // namespace

TEST(JsClassDeclarationsTest, OrdinaryClassesLiveInTheirModulesSystemClassesAreGlobal) {
  TClassSet set;
  const std::string invoice = Declare(set.invoice.get());
  // Comparing the whole beginning also fixes the imports: one for the looked-up Customer and one
  // for the detail class Item, and none for AGENT, whose class is missing.
  EXPECT_TRUE(invoice.starts_with("declare module \"class:Invoice\" {\n"
                                  "import { Customer, Customers, Customer__Class, Customer__LookupField } from "
                                  "\"class:Customer\";\n"
                                  "import { Item, Items, Item__Class, Item__LookupField } from \"class:Item\";\n"
                                  "class Invoice__Class extends __Class {\n"
                                  "  constructor( dcDBName: string, dcJSname: string, dcAlias?: string, parent?: "
                                  "__class );\n"
                                  "}\n"
                                  "class Invoice__LookupField extends __Field {\n"))
      << invoice;
  EXPECT_TRUE(invoice.ends_with("export { Invoice, Invoices, Invoice__Class, Invoice__LookupField }\n}\n"));
  // The module itself is the single declaration. TypeScript rejects a further "declare" inside a
  // block that is already ambient, so the classes within must go without it.
  EXPECT_EQ(Occurrences(invoice, "declare "), 1);

  const std::string app = Declare(set.app.get());
  EXPECT_TRUE(app.starts_with("declare class App__Class extends __Class {\n")) << app;
  // A system class is declared globally, and its module only passes it on. Each name gets a const
  // for the value and a type for the type, under an alias with an underscore, and is exported
  // under its plain name, so importing from "class:App" works as it does for the other classes.
  EXPECT_TRUE(app.ends_with("declare module \"class:App\" {\n"
                            "  const App_: typeof App; type App_ = App;\n"
                            "  const Apps_: typeof Apps; type Apps_ = Apps;\n"
                            "  const App__Class_: typeof App__Class; type App__Class_ = App__Class;\n"
                            "  const App__LookupField_: typeof App__LookupField; type App__LookupField_ = "
                            "App__LookupField;\n"
                            "export { App_ as App, Apps_ as Apps, App__Class_ as App__Class, App__LookupField_ as "
                            "App__LookupField }\n}\n"))
      << app;
  // The system class App extends a base of its own, __App, instead of __Record, and its
  // constructor takes arguments, unlike that of an ordinary record class.
  EXPECT_TRUE(Has(app, "declare class App extends __App {\n  constructor(args?: AppArguments);\n"));
  EXPECT_TRUE(Has(app, "declare class Apps extends __Apps {\n  constructor();\n"));

  // A change-log class is no "SYS$" class: it has a module of its own.
  EXPECT_TRUE(Declare(set.invoiceLog.get()).starts_with("declare module \"class:InvoiceLog\" {\n"));
}

TEST(JsClassDeclarationsTest, RecordAndCollectionClassesNameTheirBaseAndRoot) {
  TClassSet set;
  struct Case {
    IDataClass* cls;
    std::vector<std::string> expected;
  };
  // Each case lists pieces that must appear somewhere in the text, in no particular order.
  // Customer has no parent, so its base is __Record and its root is Customer itself. SpecialItem
  // derives from Item and names Item as both base and root, and its field and collection classes
  // extend those of Item as well.
  const Case cases[] = {
      {set.customer.get(),
       {"class Customers extends __Records {\n  constructor();\n  readonly baseClass: typeof __Record;\n"
        "  readonly rootClass: typeof Customer;\n  readonly dataClass: Customer__Class;\n"
        "  [index: number]: Customer;\n",
        "class Customer extends __Record {\n  constructor();\n  static readonly baseClass: __Record;\n"
        "  static readonly rootClass: Customer;\n  static readonly dataClass: Customer__Class;\n"
        "  readonly class: Customer;\n  readonly dataClass: Customer__Class;\n"
        "  static readonly editorApp: any;\n  static readonly searchApp: any;\n"}},
      {set.specialItem.get(),
       {"class SpecialItem__Class extends Item__Class {\n", "class SpecialItem__LookupField extends Item__LookupField {\n",
        "class SpecialItems extends Items {\n  constructor();\n  readonly baseClass: typeof Item;\n"
        "  readonly rootClass: typeof Item;\n  readonly dataClass: SpecialItem__Class;\n"
        "  [index: number]: SpecialItem;\n",
        "class SpecialItem extends Item {\n  constructor();\n  static readonly baseClass: Item;\n"
        "  static readonly rootClass: Item;\n  static readonly dataClass: SpecialItem__Class;\n"
        "  readonly class: SpecialItem;\n  readonly dataClass: SpecialItem__Class;\n  static readonly position"}},
      {set.user.get(),
       {"declare class User extends Grantee {\n", "declare class Users extends Grantees {\n",
        "  static readonly rootClass: Grantee;\n"}},
      {set.grantee.get(), {"declare class Grantee extends __Grantee {\n", "declare class Grantees extends __Grantees {\n"}},
      {set.document.get(), {"  static readonly ocrTemplates: OCRTemplates;\n"}},
  };
  for (const Case& c : cases) {
    const std::string text = Declare(c.cls);
    for (const std::string& e : c.expected) EXPECT_TRUE(Has(text, e)) << c.cls->GetName() << ": " << e << "\n" << text;
  }
  // A derived class declares its applications only when it has its own.
  EXPECT_FALSE(Has(Declare(set.specialItem.get()), "editorApp"));
  // The same object is declared a second time after the change, so the generator has to read the
  // property on each call. Only the search application is set, which shows that the two lines are
  // decided separately.
  set.specialItem->Search = "tools.Find";
  const std::string withSearch = Declare(set.specialItem.get());
  EXPECT_FALSE(Has(withSearch, "editorApp"));
  EXPECT_TRUE(Has(withSearch, "  static readonly searchApp: any;\n"));
}

TEST(JsClassDeclarationsTest, FieldsAreTypedByDataTypeOrLookedUpClass) {
  TClassSet set;
  TReports reports;
  const std::string text = Declare(set.invoice.get(), &reports);
  const std::vector<TReport> expected = {
      {2, "Lookup field's Invoice.agent DataClass AGENT does not exist in the system!", 5}};
  // Compares the complete list, so a report about another field fails the test as much as a
  // missing one.
  EXPECT_EQ(reports.Items, expected);
  // Several pieces run on into the next field on purpose. "get createdOn(): Date;" followed
  // directly by "static readonly no" proves that no setter stands between them, and the same holds
  // for total and scan. The line ends matter as well: field lines end in "\r\n", while the lines
  // around them end in "\n".
  const char* const lines[] = {
      "  static readonly id: __Field;\r\n  get id(): string;\r\n  static readonly createdOn",
      "  get createdOn(): Date;\r\n  static readonly no",
      "  get no(): string;\r\n  set no( value: string );\r\n",
      "  get paid(): boolean;\r\n  set paid( value: boolean );\r\n",
      "  get total(): number;\r\n  static readonly scan",
      "  get scan(): any;\r\n  set scan( value: any );\r\n",
      "  static readonly customer: Customer__LookupField;\r\n  get customer(): Customer;\r\n"
      "  set customer( value: Customer );\r\n",
      "  static readonly agent: __Field;\r\n  get agent(): string;\r\n  set agent( value: string );\r\n",
      "  readonly items: Items;\n\n  static readonly all: __Field;\r\n",
      "  static search(qry?: __Query<Invoices>): Promise<Invoice>;\n}\n",
      "  as(alias: string): Invoice__LookupField;\n  readonly id: __Field;\r\n  readonly createdOn: __Field;\r\n"
      "  readonly no: __Field;\r\n  readonly paid: __Field;\r\n  readonly total: __Field;\r\n  readonly scan: __Field;\r\n"
      "  readonly customer: Customer__LookupField;\r\n  readonly agent: __Field;\r\n}\n",
  };
  for (const char* line : lines) EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  // Checked over the whole text as well: id and createdOn are system fields and total is
  // read-only, so none of them may be assigned in a script.
  EXPECT_FALSE(Has(text, "set id("));
  EXPECT_FALSE(Has(text, "set createdOn("));
  EXPECT_FALSE(Has(text, "set total("));
  // Excluded names keep their field declarations only.
  RefPtr<TScriptDataClass> app = New<TScriptDataClass>("SYS$APP", "App");
  // The App in the set has only a title, so a separate one is made with a field called "name".
  // That name is excluded for this class: the field is declared in the record class and in the
  // lookup class, but gets no accessor.
  app->Field("NAME", "name");
  const std::string appText = Declare(app.get());
  EXPECT_TRUE(Has(appText, "  static readonly name: __Field;\r\n"));
  EXPECT_TRUE(Has(appText, "  readonly name: __Field;\r\n"));
  EXPECT_FALSE(Has(appText, "get name("));
}

TEST(JsClassDeclarationsTest, CollectionMethodsLeaveOutTheExcludedKeys) {
  const std::vector<std::string> all = JSGenerate_ClassArrayManipulationMethodsTypeDefines("Item", {});
  // An empty list of exclusions gives the full set, which the cases below use as their measure.
  ASSERT_EQ(all.size(), 31u);
  EXPECT_EQ(all.front(), "[Symbol.iterator](): Iterator<Item>");
  EXPECT_EQ(all[1], "readonly length: number");
  EXPECT_EQ(all[20], "indexOf( element: Item, start?: number | 0 ): number");
  EXPECT_EQ(all.back(), "splice( index: number, howmany: number, ...records: any[] ): Items");
  struct Case {
    std::vector<std::string> excluded;
    std::string missing;
  };
  // The key is how the line begins, not always the member's name: the length line is removed by
  // "readonly", its first word, and the iterator by the bracketed text before its parentheses.
  const Case cases[] = {
      {{"readonly"}, "readonly length: number"},
      {{"[Symbol.iterator]"}, "[Symbol.iterator](): Iterator<Item>"},
      {{"add"}, "add(): Item"},
  };
  for (const Case& c : cases) {
    const auto lines = JSGenerate_ClassArrayManipulationMethodsTypeDefines("Item", c.excluded);
    // Together with the count below this shows that a key removes exactly its own line: 30 of the
    // 31 remain, and the missing one is the expected one.
    EXPECT_EQ(lines.size(), all.size() - 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.missing), 0) << c.missing;
  }
  // Neither key matches anything. "Add" differs from "add" in case, and "length" is not what its
  // line begins with, so all lines stay.
  EXPECT_EQ(JSGenerate_ClassArrayManipulationMethodsTypeDefines("Item", {"Add", "length"}).size(), all.size());

  TClassSet set;
  EXPECT_TRUE(Has(Declare(set.customer.get()), "  add(): Customer;\n"));
  EXPECT_TRUE(Has(Declare(set.user.get()), "  add(): User;\n"));
  // Grantee is declared without add, although User, which derives from it, has the method. The
  // other methods remain, and the extra text follows the last of them, just before the closing
  // brace, so it must bring its own indentation and line break.
  const std::string grantee = Declare(set.grantee.get(), nullptr, "  static readonly extra: string;\n");
  EXPECT_FALSE(Has(grantee, "add("));
  EXPECT_TRUE(Has(grantee, "  append( record: Grantee ): Grantee;\n"));
  EXPECT_TRUE(Has(grantee, "  splice( index: number, howmany: number, ...records: any[] ): Grantees;\n"
                           "  static readonly extra: string;\n}\n"));
}

TEST(JsClassDeclarationsTest, QueryBlockLinesEndInCarriageReturnLineFeed) {
  const std::string block = JSGenerate_ClassQuerySupport("Item");
  // A "\r\n" is also counted by the search for "\n", so equal counts mean that no line ends in a
  // bare "\n".
  EXPECT_EQ(Occurrences(block, "\r\n"), 20);
  EXPECT_EQ(Occurrences(block, "\n"), 20);
  EXPECT_TRUE(block.starts_with("  static readonly all: __Field;\r\n  static as(alias: string): typeof Item;\r\n"));
  EXPECT_TRUE(Has(block, "  static orderBy( field: string|__field, order?: SortOrder ): __Query<Items>;\r\n"));
  EXPECT_TRUE(block.ends_with("  static readonly openBracket: __Query<Items>;\r\n"));
}

TEST(JsClassDeclarationsTest, RefusedScriptNamesAreLeftOut) {
  TClassSet set;
  // The name holds a quote and a parenthesis, which would end a string or call in generated text.
  // The field must be dropped while the rest of the class is still declared.
  set.invoice->Field("BAD", "a\");x(\"");
  TReports reports;
  const std::string text = Declare(set.invoice.get(), &reports);
  EXPECT_FALSE(Has(text, "x(\""));
  // The first report is the one about the missing AGENT class that this set always causes for the
  // invoice, so the refused field is found at index 1.
  ASSERT_EQ(reports.Items.size(), 2u);
  EXPECT_EQ(reports.Items[1].Kind, 1);
  // A refused class name, here one with a space, leaves nothing to declare: the whole text is
  // empty. The list is cleared first so that the count covers this call alone.
  set.customer->JSName = "Customer X";
  reports.Items.clear();
  EXPECT_EQ(Declare(set.customer.get(), &reports), "");
  EXPECT_EQ(reports.Items.size(), 1u);
}

// The compiler accepts the declarations of a set of classes over the stand-in base types,
// together with script code that uses them (and rejects what it marks as errors).
TEST(JsClassDeclarationsTest, TheCompilerAcceptsTheDeclarations) {
  if (!velmoran::testing::HasTypeScriptCompiler()) GTEST_SKIP() << "the TypeScript compiler is not installed";
  // The process id gives each test process a folder of its own, and anything left under that name
  // is removed first, since copy_file fails when the target already exists.
  const fs::path dir = fs::temp_directory_path() / ("velmoran_js_class_tsc_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = fs::path(VELMORAN_TEST_DATA) / "js_class";
  fs::copy_file(data / "base_types.d.ts", dir / "base_types.d.ts");
  fs::copy_file(data / "usage.ts", dir / "usage.ts");
  TClassSet set;
  {
    // The inner block closes the stream, so everything is written out before the compiler reads
    // the file. The declarations of all classes go into one file because they refer to each other
    // through imports and global names.
    std::ofstream types(dir / "types.d.ts", std::ios::binary);
    for (IDataClass* c : set.All()) types << Declare(c);
  }
  // The file names are relative to the folder passed first. There is no --skipLibCheck here: it
  // would skip the checking of ".d.ts" files, which are the very ones under test.
  const auto run = velmoran::testing::RunTypeScriptCompiler(
      dir.string(), "--noEmit --strict --target es2020 --lib es2020 base_types.d.ts types.d.ts usage.ts");
  std::ifstream types(dir / "types.d.ts", std::ios::binary);
  // Read back before the folder is removed, so a failure shows the compiler's output next to the
  // text it complains about. The extra parentheses around the first iterator keep the line from
  // being parsed as a function declaration.
  const std::string declarations((std::istreambuf_iterator<char>(types)), std::istreambuf_iterator<char>());
  EXPECT_EQ(run.status, 0) << run.output << "\n" << declarations;
  // The check above is an EXPECT, which lets the test go on, so the folder is removed after a
  // failure too. An ASSERT there would leave it behind.
  fs::remove_all(dir);
}
