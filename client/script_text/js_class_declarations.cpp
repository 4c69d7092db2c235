/*
 * Turns one data class into TypeScript declaration text by filling brace-marked templates with
 * script names. JSGenerate_ClassTypeDefines reads the class into a TJsClassFamily and, when that
 * succeeds, hands it to a TDeclarationWriter, which joins the data-class class, the lookup-field
 * class, the collection class and the record class in that order. A data class name beginning with
 * "SYS$" decides whether the module head opens before these classes or after them. The two
 * template functions at the end need just a script name, and the writer calls them for the bodies
 * of the collection and record classes.
 */
#include "client/script_text/js_class_declarations.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/model/data_class_interface.h"

namespace velmoran {

namespace {

// The declared type of a field's values by its data type.
std::string_view DeclaredType(TFieldDataType type) {
  // Integer, decimal and floating kinds all become number, and the three date and time kinds share
  // Date. A type not listed falls to "any", so its field still gets a usable declaration, only
  // without type checking.
  switch (type) {
    case dtBoolean: return "boolean";
    case dtInteger: case dtLargeint: case dtNumeric: case dtCurrency: case dtFloat: case dtDouble: case dtFMTBcd:
      return "number";
    case dtDate: case dtTime: case dtDateTime: return "Date";
    case dtFixString: case dtVarString: case dtPassword: case dtHyperLink: case dtMemo: case dtRichText:
      return "string";
    default: return "any";
  }
}

// Tested on the data class name, not on the script name, and with exact case: "SYS$APP" is global
// whatever its script name is.
bool IsGlobalClass(const std::string& name) { return name.starts_with("SYS$"); }

// The collection methods by key, {CLASS} standing for the class's script name.
constexpr std::pair<std::string_view, std::string_view> kCollectionMethods[] = {
    {"[Symbol.iterator]", "[Symbol.iterator](): Iterator<{CLASS}>"},
    {"readonly", "readonly length: number"},
    {"add", "add(): {CLASS}"},
    {"append", "append( record: {CLASS} ): {CLASS}"},
    {"insert", "insert( index: number, record: {CLASS} ): {CLASS}"},
    {"delete", "delete( index: number ): void"},
    {"sort", "sort( compareFunc: (r1: {CLASS}, r2: {CLASS})=> number ): {CLASS}s"},
    {"topologicalSort", "topologicalSort( getDependenciesFunc: (r: {CLASS})=> {CLASS}[] ): {CLASS}s"},
    {"push", "push( r: {CLASS} | {CLASS}[] | {CLASS}s ): number"},
    {"filter", "filter( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> boolean ): {CLASS}s"},
    {"map", "map( f: (element: {CLASS})=>any ): any[]"},
    {"find", "find( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> boolean ): {CLASS}"},
    {"findRecursive", "findRecursive( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> boolean ): {CLASS}"},
    {"ids", "ids(): string[]"},
    {"findIndex", "findIndex( f: (currentValue: {CLASS}, index: number, arr:{CLASS}s)=> boolean ): number"},
    {"every", "every( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> boolean ): boolean"},
    {"some", "some( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> boolean ): boolean"},
    {"forEach", "forEach( f: (currentValue: {CLASS}, index: number, arr: {CLASS}s)=> any ): void"},
    {"forEachRecursive", "forEachRecursive( f: (el: {CLASS}, index: number, arr: {CLASS}s)=> any ): void"},
    {"includes", "includes( element: {CLASS}, start?: number | 0 ): boolean"},
    {"indexOf", "indexOf( element: {CLASS}, start?: number | 0 ): number"},
    {"lastIndexOf", "lastIndexOf( element: {CLASS}, start?: number | 0 ): number"},
    {"reduce", "reduce( f: (total: any, currentValue: any, currentIndex: number, arr: {CLASS}s)=> any, initialValue: any ): any"},
    {"reduceRight",
     "reduceRight( f: (total: any, currentValue: any, currentIndex: number, arr: {CLASS}s)=> any, initialValue: any ): any"},
    {"shift", "shift(): {CLASS}"},
    {"pop", "pop(): {CLASS}"},
    {"first", "first(): {CLASS}"},
    {"last", "last(): {CLASS}"},
    {"concat", "concat( ...arrays: any[] ): {CLASS}s"},
    {"slice", "slice( start: number, end: number ): {CLASS}s"},
    {"splice", "splice( index: number, howmany: number, ...records: any[] ): {CLASS}s"},
};

// The static query members; the default of orderBy's order is not a type, so the
// parameter is declared with the enumeration alone.
constexpr std::string_view kQuerySupport =
    "  static readonly all: __Field;\r\n"
    "  static as(alias: string): typeof {CLASS};\r\n"
    "  static join(dataClass: any /*__class*/): __Query<{CLASS}s>;\r\n"
    "  static joinLeft(dataClass: any /*__class*/): __Query<{CLASS}s>;\r\n"
    "  static joinRight(dataClass: any /*__class*/): __Query<{CLASS}s>;\r\n"
    "  static joinFull(dataClass: any /*__class*/): __Query<{CLASS}s>;\r\n"
    "  static query(): __Query<{CLASS}s>;\r\n"
    "  static where(field: string|__field, op: WhereOperator, value?: any, case_ins?: boolean | false): __Query<{CLASS}s>;\r\n"
    "  static whereExists( subQuery: any /*__Query*/ ): __Query<{CLASS}s>;\r\n"
    "  static having( field: string|__field, op: WhereOperator, value?: any, case_ins?: boolean | false ): __Query<{CLASS}s>;\r\n"
    "  static orderBy( field: string|__field, order?: SortOrder ): __Query<{CLASS}s>;\r\n"
    "  static groupBy( field: string|__field ): __Query<{CLASS}s>;\r\n"
    "  static limit( limit: number ): __Query<{CLASS}s>;\r\n"
    "  static offset( offset: number ): __Query<{CLASS}s>;\r\n"
    "  static select( ...fields: (string|__field)[] ): {CLASS}s;\r\n"
    "  static selectAsync(  ...fields: (string|__field)[] ): Promise<{CLASS}s>;\r\n"
    "  static selectDistinct( ...fields: (string|__field)[] ): {CLASS}s;\r\n"
    "  static selectDistinctAsync( ...fields: (string|__field)[] ): Promise<{CLASS}s>;\r\n"
    "  static readonly not: __Query<{CLASS}s>;\r\n"
    "  static readonly openBracket: __Query<{CLASS}s>;\r\n";

// Keeps a reference to the family, not a copy, so the family must outlive the writer. The piece
// methods are const and return their text, which leaves the order of the output to Write alone.
class TDeclarationWriter {
public:
  // An empty BaseJSName means that there is no base class, and the built-in __Class and __Field
  // are extended instead. With the base "Person" the two values become "Person__Class" and
  // "Person__LookupField".
  explicit TDeclarationWriter(const TJsClassFamily& family)
      : f(family), fGlobal(IsGlobalClass(f.Name)), fDeclare(fGlobal ? "declare " : ""),
        fRoot(f.RootClassValue()),
        // The base-class rule, also for "SYS$APP" (whose script classes extend __Class and
        // __Field whatever its base).
        fDataClassBase(f.BaseJSName.empty() ? "__Class" : f.BaseJSName + "__Class"),
        fLookupBase(f.BaseJSName.empty() ? "__Field" : f.BaseJSName + "__LookupField") {}

  // An ordinary class gives module head, imports, the four classes and the export line, all inside
  // the module. A global class gives its four classes first, each marked "declare", and then a
  // module with just the aliases and the export line. ExportLine must come last in both cases,
  // because it also closes the module's brace.
  std::string Write(const std::string& collectionExtra) const {
    std::string out;
    if (!fGlobal) out += ModuleHead() + Imports();
    out += Expand("{DECLARE}class {J}__Class extends {DATACLASSBASE} {\n"
                  "  constructor( dcDBName: string, dcJSname: string, dcAlias?: string, parent?: __class );\n"
                  "}\n");
    out += LookupFieldClass();
    out += CollectionClass(collectionExtra);
    out += RecordClass();
    if (fGlobal) out += ModuleHead() + GlobalAliases();
    return out + ExportLine();
  }

private:
  // The placeholders shared by the class templates. Texts about another class, a field or a detail
  // call ExpandPlaceholders with their own values instead.
  std::string Expand(std::string_view text) const {
    return ExpandPlaceholders(text, {{"J", f.JSName},
                                     {"DECLARE", fDeclare},
                                     {"BJ", f.JSBase},
                                     {"ROOT", fRoot},
                                     {"DATACLASSBASE", fDataClassBase},
                                     {"LOOKUPBASE", fLookupBase}});
  }

  std::string ModuleHead() const { return "declare module " + JsStringLiteral("class:" + f.JSName) + " {\n"; }

  // The ordinary classes this one refers to live in modules of their own.
  std::string Imports() const {
    std::string out;
    // The root class is asked for too, because rootClass is declared with its name. A base
    // "Person" gives an import of Person, Persons, Person__Class and Person__LookupField from
    // "class:Person".
    for (const TJsClassFamily::TReference& r : f.ClassDependencies(true)) {
      // Global declarations are visible inside a module without an import.
      if (IsGlobalClass(r.Name)) continue;
      out += ExpandPlaceholders("import { {X}, {X}s, {X}__Class, {X}__LookupField } from {SPECIFIER};\n",
                                {{"X", r.JSName}, {"SPECIFIER", JsStringLiteral("class:" + r.JSName)}});
    }
    return out;
  }

  // The names of the four classes.
  std::vector<std::string> ClassNames() const {
    // The collection name is the script name with a plain "s", so "Category" gives "Categorys".
    // Imports, detail members and the collection templates form it the same way, so a change here
    // has to be made there as well.
    return {f.JSName, f.JSName + "s", f.JSName + "__Class", f.JSName + "__LookupField"};
  }

  // A module cannot export global declarations by name: it exports aliases of them.
  std::string GlobalAliases() const {
    std::string out;
    // A TypeScript class name is both a value and a type, so each alias needs a const for the
    // value and a type for the other side. For "User" the line reads: const User_: typeof User;
    // type User_ = User;
    for (const std::string& name : ClassNames())
      out += ExpandPlaceholders("  const {N}_: typeof {N}; type {N}_ = {N};\n", {{"N", name}});
    return out;
  }

  std::string ExportLine() const {
    std::string out;
    // The empty string marks the first name, which opens the export list; later names get a comma.
    // A global "User" begins with "export { User_ as User, Users_ as Users", an ordinary one with
    // "export { User, Users".
    for (const std::string& name : ClassNames()) {
      out += out.empty() ? "export { " : ", ";
      out += fGlobal ? name + "_ as " + name : name;
    }
    return out + " }\n}\n";
  }

  // Fields excluded from record accessors are still listed here, since exclusion concerns record
  // instances only. A lookup field has the looked-up class's own __LookupField type, so a field
  // path can go on through it.
  std::string LookupFieldClass() const {
    std::string out = Expand(
        "{DECLARE}class {J}__LookupField extends {LOOKUPBASE} {\n"
        "  constructor( dataClass: __class, fieldIndex: number, fieldSource: string, fieldName: string, "
        "fieldJSname: string, parent?: __field );\n"
        "  as(alias: string): {J}__LookupField;\n");
    for (const TJsClassField& field : f.Fields)
      out += ExpandPlaceholders("  readonly {N}: {FIELDCLASS};\r\n", {{"N", field.JSName}, {"FIELDCLASS", FieldClass(field)}});
    return out + "}\n";
  }

  std::string CollectionClass(const std::string& extra) const {
    std::string out = Expand("{DECLARE}class {J}s extends {BJ}s {\n"
                             "  constructor();\n"
                             "  readonly baseClass: typeof {BJ};\n");
    // RootClassValue gives the word "undefined" when there is no root class; it is then written as
    // the type itself, without typeof.
    out += fRoot == "undefined" ? "  readonly rootClass: undefined;\n" : Expand("  readonly rootClass: typeof {ROOT};\n");
    out += Expand("  readonly dataClass: {J}__Class;\n");
    // Indexing reads the class's own records, as find and for ... of do (the base list's
    // signature names the base record class).
    out += Expand("  [index: number]: {J};\n");
    // Grantee collections declare no add(); append, insert and push stay.
    const std::vector<std::string> excluded =
        f.Grantee ? std::vector<std::string>{"add"} : std::vector<std::string>{};
    for (const std::string& line : JSGenerate_ClassArrayManipulationMethodsTypeDefines(f.JSName, excluded))
      out += "  " + line + ";\n";
    out += extra;
    return out + "}\n";
  }

  std::string RecordClass() const {
    std::string out = Expand("{DECLARE}class {J} extends {BJ} {\n");
    // Only the application class, "SYS$APP", takes start arguments in its constructor.
    out += f.Application ? "  constructor(args?: AppArguments);\n" : "  constructor();\n";
    out += Expand("  static readonly baseClass: {BJ};\n"
                  "  static readonly rootClass: {ROOT};\n"
                  "  static readonly dataClass: {J}__Class;\n"
                  "  readonly class: {J};\n"
                  "  readonly dataClass: {J}__Class;\n");
    // Static members are inherited, so a class without a base declares editorApp even when it has
    // no editor, and classes derived from it can rely on the member. A derived class repeats it
    // only when it has an editor of its own. The search application follows the same rule.
    if (!f.Editor.Empty() || f.BaseJSName.empty()) out += "  static readonly editorApp: any;\n";
    if (!f.Search.Empty() || f.BaseJSName.empty()) out += "  static readonly searchApp: any;\n";
    if (f.Document) out += "  static readonly ocrTemplates: OCRTemplates;\n";
    for (const TJsClassField& field : f.Fields) out += RecordFieldLines(field);
    // A detail is a collection of the detail class: the detail "items" of class "OrderItem" gives
    // "readonly items: OrderItems;".
    for (const TJsClassDetail& d : f.Details)
      out += ExpandPlaceholders("  readonly {D}: {R}s;\n", {{"D", d.JSName}, {"R", d.ClassJSName}});
    // The query members are written anew for each record class because their result types name
    // that class's own collection.
    out += "\n" + JSGenerate_ClassQuerySupport(f.JSName);
    out += Expand("  static search(qry?: __Query<{J}s>): Promise<{J}>;\n");
    return out + "}\n";
  }

  // LookupJSName is also empty for a lookup whose class was not found or was refused, so such a
  // field is declared as a plain __Field.
  static std::string FieldClass(const TJsClassField& field) {
    return field.LookupJSName.empty() ? "__Field" : field.LookupJSName + "__LookupField";
  }

  // The static field object, the getter unless excluded, the setter unless read-only.
  static std::string RecordFieldLines(const TJsClassField& field) {
    // A resolved lookup is declared as the looked-up record class, not by its stored data type: an
    // integer field that looks up "Customer" gives "get customer(): Customer". The type is kept in
    // a named string because the list below holds only views, which would dangle on a temporary.
    const std::string type = field.LookupJSName.empty() ? std::string(DeclaredType(field.DataType)) : field.LookupJSName;
    const std::string fieldClass = FieldClass(field);
    const std::vector<std::pair<std::string_view, std::string_view>> values = {
        {"N", field.JSName}, {"T", type}, {"FIELDCLASS", fieldClass}};
    std::string out = ExpandPlaceholders("  static readonly {N}: {FIELDCLASS};\r\n", values);
    // An excluded field keeps its static field object, so queries can still name it.
    if (field.Excluded) return out;
    out += ExpandPlaceholders("  get {N}(): {T};\r\n", values);
    // The system ID gets no setter even when the field itself is not marked read-only.
    if (!field.ReadOnly && !field.SystemID) out += ExpandPlaceholders("  set {N}( value: {T} );\r\n", values);
    return out;
  }

  const TJsClassFamily& f;
  // Members are initialised in the order of declaration, and fDeclare is computed from fGlobal, so
  // fGlobal has to stay before it.
  bool fGlobal;
  std::string fDeclare, fRoot, fDataClassBase, fLookupBase;
};

}  // namespace

std::string JSGenerate_ClassTypeDefines(IDataClass* dataClass, const std::string& collectionExtra,
                                        const JSGenerate_ClassTypeDefines_ErrorCallback& onError) {
  TJsClassFamily family;
  // Read has already reported a refused name through the callback; the empty text tells the caller
  // that nothing was declared.
  if (!family.Read(dataClass, onError)) return {};
  return TDeclarationWriter(family).Write(collectionExtra);
}

std::vector<std::string> JSGenerate_ClassArrayManipulationMethodsTypeDefines(const std::string& jsClass,
                                                                             const std::vector<std::string>& excluded) {
  std::vector<std::string> lines;
  // Lines keep the order of the table. Keys are compared exactly, so an excluded key that is not
  // in the table has no effect.
  for (const auto& [key, line] : kCollectionMethods)
    if (std::find(excluded.begin(), excluded.end(), key) == excluded.end())
      lines.push_back(ExpandPlaceholders(line, {{"CLASS", jsClass}}));
  return lines;
}

// For the script name "Order" the query member reads "static query(): __Query<Orders>;".
std::string JSGenerate_ClassQuerySupport(const std::string& jsClass) {
  return ExpandPlaceholders(kQuerySupport, {{"CLASS", jsClass}});
}

}  // namespace velmoran
