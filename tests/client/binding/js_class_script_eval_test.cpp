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

// Binary mode keeps the fixture's line ends unchanged. A file that cannot be opened reads as an
// empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/js_class/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class JsClassScriptEvalTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    ASSERT_EQ(EvalText(ReadFixture("stand_ins.js") + "\n'ready'"), "ready");
  }
};

TEST_F(JsClassScriptEvalTest, ASmallClassRunsOverItsBases) {
  // The assignment logs a __setV and reading r.no logs a __getV, while Invoice.no is a static
  // getter for the field object and leaves calls alone.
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
  // JSON.stringify drops a property whose value is undefined, so there is no "base" key, but it
  // writes an undefined array element as null, which is how fieldParent shows up.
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
  // A row's position is its field's index: ID is 0 and plainMajor is 6. MAJOR appears twice to
  // show that the setter is withheld from the system field, not from an ordinary field with the
  // same database name.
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
    TClassField* f = c.system ? invoice->SystemField(c.name, c.jsName, c.type) : invoice->Field(c.name, c.jsName, c.type);
    if (std::string(c.name) == "TOTAL") f->SetReadOnly(true);
    if (std::string(c.name) == "CUST_NAME") f->SetLevel(1);
  }
  // The table fills indexes 0 to 15, so these lookups get 16 and 17. Both refer to Customer, which
  // the text must import a single time.
  invoice->LookupField("CUST", "customer", "CUSTOMER", customer.get());
  invoice->LookupField("PAYER", "payer", "CUSTOMER", customer.get());
  const std::string text = GenerateCached(invoice.get());
  EXPECT_EQ(Occurrences(text, "importFromCache(\"class:Customer\")"), 1);
  // The braces keep Customer's classes local to their block, so the let that imports the same
  // names for Invoice does not clash with them. The module must be stored before the Invoice text
  // asks for it.
  const std::string modules = "{\n" + GenerateCached(customer.get()) +
                              "modules['class:Customer'] = {Customer, Customers, Customer__Class, Customer__LookupField};\n}\n";
  // Accessors are listed in the order the class defines them, so the output follows the table. The
  // four uses of paid fill calls 0 to 3, and slice(4) then leaves the set and get of customer,
  // whose read comes earlier in the same array literal.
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
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.jsName) + ":" + c.written + "\n";
  expected += "customer:[\"__setL\",16,1]\npayer:[\"__setL\",17,1]\n";
  expected += R"([false,true,true,["__setL16","__getL16"]])" "\nCustomer__LookupField true";
  EXPECT_EQ(result, expected);
}

TEST_F(JsClassScriptEvalTest, OutsideNamesStayInsideTheirLiterals) {
  // Left unescaped, the first double quote would end its literal and the assignment after it would
  // run, so typeof pwned would no longer be "undefined". The backquotes, ${}, backslash and line
  // break test the other ways a literal can be broken.
  const std::string tricky = "NO\"); globalThis.pwned = 1; (\"`${1}`\\\n";
  RefPtr<TScriptDataClass> invoice = New<TScriptDataClass>(tricky, "Invoice");
  invoice->Field(tricky, "no");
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
  // The JSON form of the tricky name, expected five times: field source, field database name,
  // class database name, localization name and the detail's class database name.
  const std::string quoted = "\"NO\\\"); globalThis.pwned = 1; (\\\"`${1}`\\\\\\n\"";
  EXPECT_EQ(result, "[\"undefined\"," + quoted + "," + quoted + "," + quoted + "," + quoted + "," + quoted + ",\"editor\"]");
}

TEST_F(JsClassScriptEvalTest, TheSpecialClassesRegisterWithTheirNativeBases) {
  RefPtr<TScriptDataClass> app = New<TScriptDataClass>("SYS$APP", "App");
  app->Field("LABEL", "label");
  app->Field("TITLE", "title");
  // App's constructor takes arguments instead of a data class, so boundClass holds the object
  // passed in. The label field has a field object but no accessor on the prototype, while title
  // can be written and read.
  const std::string result = EvalText(Generate(app.get()) + R"JS(
    const a = new App({ x: 1 });
    a.title = 't';
    JSON.stringify([a.boundClass, 'label' in App.prototype, App.label === App.dataClass.label, a.title, registered]);
  )JS");
  EXPECT_EQ(result, R"([{"x":1},false,true,"t",[["__app","__App","App","class App","dataClass SYS$APP"],)"
                    R"(["__apps","__Apps","Apps","class Apps"]]])");
}
