/*
 * Writes the JavaScript text for one data class: imports, a data-class object class, a
 * lookup-field class, a record class, a collection class and the calls that register the last two.
 * JSGenerate_Class lets a TJsClassFamily read the data class and, if that succeeds, hands it to a
 * TClassScriptWriter, whose Write joins the parts. Names go into fixed templates through
 * ExpandPlaceholders, while the class's own script, layout and collection text first pass through
 * TTrustedFill. The writer holds a reference to the family and views of its strings, so the family
 * must outlive it unchanged.
 */
#include "client/script_text/js_class_script.h"

#include <string_view>
#include <utility>
#include <vector>

#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/model/data_class_interface.h"

namespace velmoran {

namespace {

using TValues = std::vector<std::pair<std::string_view, std::string_view>>;

// Lines of the templates end in LF; a class ends with "}" and CR LF.
constexpr std::string_view kClassEnd = "}\r\n";
constexpr std::string_view kPartEnd = "\r\n";

// The class's own script, its layout and the collection extra text may use the placeholders;
// they are filled in this order, every occurrence, each acting on what the earlier inserted.
class TTrustedFill {
public:
  explicit TTrustedFill(const TJsClassFamily& f, const std::string& layout)
      : fValues{{"{CLASS}", f.Name},
                {"{JSCLASS}", f.JSName},
                {"{JSBASE}", f.JSBase},
                {"{JSIMPLBASE}", f.JSImplBase},
                {"{JSDATACLASSCLASS}", f.JSDataClassClass},
                {"{JSLOOKUPBASE}", f.JSLookupBase},
                {"{BASECLASS}", f.BaseClassValue()},
                {"{ROOTCLASS}", f.RootClassValue()},
                {"{LAYOUT}", layout}} {}
  std::string operator()(std::string text) const {
    for (const auto& [key, value] : fValues) {
      // The search resumes behind the inserted value, so a value that contains its own key cannot
      // loop forever. With "{CLASS}-{CLASS}" and the name Customer, the first hit is at 0, the
      // search goes on from 8 and finds the second at 9.
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    }
    return text;
  }

private:
  // Owned strings rather than views, because BaseClassValue and RootClassValue return temporaries.
  // The order of the list is the order of filling.
  std::vector<std::pair<std::string, std::string>> fValues;
};

// The layout expression: "new Attributes(...)" with the code's CR LF followed by two tabs;
// empty without layout code.
std::string LayoutExpression(const std::string& code) {
  if (code.empty()) return {};
  std::string out = "new Attributes(";
  for (size_t i = 0; i < code.size(); ++i) {
    out.push_back(code[i]);
    // The CR is already copied here, so its LF is written together with the tabs and the source's
    // LF is skipped. A CR or LF that stands alone passes through unchanged.
    if (code[i] == '\r' && i + 1 < code.size() && code[i + 1] == '\n') {
      out += "\n\t\t";
      ++i;
    }
  }
  return out + ")";
}

// Turns an accepted family into text. fNames holds views of the writer's own strings, so a copied
// writer would still point into the one it was copied from.
class TClassScriptWriter {
public:
  TClassScriptWriter(const TJsClassFamily& family, bool exportClasses, bool asVariables, bool importFromCache,
                     bool omitScript)
      : f(family), fExport(exportClasses), fVariables(asVariables), fCache(importFromCache), fOmitScript(omitScript),
        fClassLiteral(JsStringLiteral(f.Name)), fBaseClass(f.BaseClassValue()), fRootClass(f.RootClassValue()),
        fNames{{"JSCLASS", f.JSName},         {"JSBASE", f.JSBase},
               {"JSIMPLBASE", f.JSImplBase},  {"JSDATACLASSCLASS", f.JSDataClassClass},
               {"JSLOOKUPBASE", f.JSLookupBase}, {"BASECLASS", fBaseClass},
               {"ROOTCLASS", fRootClass},     {"CLASS_LITERAL", fClassLiteral}} {}

  // The data-class object class must come before the record class, whose static initializer
  // creates an instance of it while the class is being defined. Registration comes last because it
  // passes the finished classes and reads the record class's dataClass. The function L has the
  // signature of a template tag and is written only with a layout; it looks up the record class
  // when called, so it may stand before it.
  std::string Write(const std::string& layoutCode, const std::string& script, const std::string& collectionExtra) {
    const std::string layout = LayoutExpression(layoutCode);
    const TTrustedFill fill(f, layout);
    std::string out = Imports();
    if (!layout.empty())
      out += Expand("function L(literals, ...values) {\n"
                    "  return performLocalization({JSCLASS}.localization, literals, ...values);\n"
                    "}\n");
    out += kPartEnd;
    out += DataClassObjectClass(fill(layout));
    out += kPartEnd;
    out += LookupFieldClass();
    out += kPartEnd;
    out += RecordClass(fill(script));
    out += kPartEnd;
    out += CollectionClass(fill(collectionExtra));
    out += kPartEnd;
    out += Expand("__register_class_derived_from_{JSIMPLBASE}(\"{JSBASE}\", \"{JSCLASS}\", {JSCLASS}, "
                  "{JSCLASS}.dataClass);\r\n"
                  "__register_class_derived_from_{JSIMPLBASE}s(\"{JSBASE}s\", \"{JSCLASS}s\", {JSCLASS}s);\r\n");
    return out;
  }

private:
  // Fills the names that hold for the whole family. Values that change per field, detail or
  // application need their own ExpandPlaceholders call.
  std::string Expand(std::string_view text) const { return ExpandPlaceholders(text, fNames); }

  // Export wins over the variable form. In the variable form the class ends without a semicolon,
  // so the statement is closed by automatic semicolon insertion; text written after a class must
  // therefore not begin with "(" or "[".
  std::string Head(const std::string& name, const std::string& base) const {
    const std::string_view form = fExport ? "export class {NAME} extends {BASE} { \n"
                                  : fVariables ? "var {NAME} = class extends {BASE} { \n"
                                               : "class {NAME} extends {BASE} { \n";
    return ExpandPlaceholders(form, {{"NAME", name}, {"BASE", base}});
  }

  // Import lines, each ending in CR LF: the base class, the editor and search applications
  // of a class that is not a system class, the looked-up classes, the detail classes.
  std::string Imports() const {
    // The base class, when listed, is the first dependency. It is imported at once and next moves
    // past it, so the closing loop does not import it again. An application that serves as both
    // editor and search is imported once, since binding the same name twice is a syntax error.
    const std::vector<TJsClassFamily::TReference> classes = f.ClassDependencies(false);
    auto next = classes.begin();
    std::string out;
    if (!f.BaseJSName.empty() && next != classes.end() && next->JSName == f.BaseJSName) out += ClassImport(next++->JSName);
    if (!f.System) {
      if (!f.Editor.Empty()) out += AppImport(f.Editor);
      if (!f.Search.Empty() && !AnsiSameText(f.Search.FullName, f.Editor.FullName)) out += AppImport(f.Search);
    }
    for (; next != classes.end(); ++next) out += ClassImport(next->JSName);
    return out;
  }
  // One statement brings in all four classes of the other family. In the template the outer braces
  // belong to JavaScript and the inner ones mark the placeholder: Customer gives {Customer,
  // Customers, Customer__Class, Customer__LookupField}.
  std::string ClassImport(const std::string& jsName) const {
    const std::string specifier = JsStringLiteral("class:" + jsName);
    return ExpandPlaceholders(fCache ? "let {{X}, {X}s, {X}__Class, {X}__LookupField} = importFromCache({SPECIFIER});\r\n"
                                     : "import {{X}, {X}s, {X}__Class, {X}__LookupField} from {SPECIFIER};\r\n",
                              {{"X", jsName}, {"SPECIFIER", specifier}});
  }
  // The specifier carries the full name, the binding only its last part:
  // "tools.editors.CustomerEditor" is imported as CustomerEditor, the name that AppMember returns.
  std::string AppImport(const TJsClassApp& app) const {
    const std::string specifier = JsStringLiteral("velmoran:" + app.FullName);
    return ExpandPlaceholders(fCache ? "let {{APPCLASS}} = importFromCache({SPECIFIER});\r\n"
                                     : "import {{APPCLASS}} from {SPECIFIER};\r\n",
                              {{"APPCLASS", app.ClassName}, {"SPECIFIER", specifier}});
  }

  // The field-object member of a field: for the data-class object class (data class "this",
  // parent "undefined") or for the lookup-field class ("this.dataClass", "this").
  std::string FieldObject(const TJsClassField& field, bool ofLookupField) const {
    // The field object is created on first read and then kept. Creating it with its owner would
    // never end for classes that look each other up, as each lookup field would build the next.
    const std::string index = std::to_string(field.Index);
    // A known looked-up class, say Country, gives Country__LookupField, through which that class's
    // fields can be reached in turn; without its script name the plain __Field ends the chain.
    const std::string fieldClass = field.LookupJSName.empty() ? "__Field" : field.LookupJSName + "__LookupField";
    const std::string source = JsStringLiteral(field.Source), name = JsStringLiteral(field.Name),
                      jsName = JsStringLiteral(field.JSName);
    return ExpandPlaceholders(
        "  #{N} = undefined;\n"
        "  get {N}() {\n"
        "    if( !this.#{N} )\n"
        "      this.#{N} = new {FIELDCLASS}({DATACLASS}, {INDEX}, {SOURCE}, {NAME}, {JSNAME}, {PARENT});\n"
        "    return this.#{N};\n"
        "  }\n",
        {{"N", field.JSName},
         {"FIELDCLASS", fieldClass},
         {"DATACLASS", ofLookupField ? "this.dataClass" : "this"},
         {"INDEX", index},
         {"SOURCE", source},
         {"NAME", name},
         {"JSNAME", jsName},
         {"PARENT", ofLookupField ? "this" : "undefined"}});
  }

  // The instance getter and, unless read-only, the setter of a field.
  std::string Accessors(const TJsClassField& field) const {
    // The private arrow functions are instance fields, which JavaScript sets only after super()
    // returns. A base constructor that reads or assigns one of these properties therefore throws.
    std::string_view get = "  #get_{N} = ()=> this.__getV({INDEX});\n";
    std::string_view set = "  #set_{N} = (v)=> this.__setV({INDEX}, v, {TYPE});\n";
    // Lookup is tested before the data type, so a Boolean lookup field still uses __getL and
    // __setL. A plain Boolean field at index 3 reads __getV(3) == "T" and is written as a string
    // through __safeBoolToString.
    if (field.Lookup) {
      get = "  #get_{N} = ()=> this.__getL({INDEX});\n";
      set = "  #set_{N} = (v)=> this.__setL({INDEX}, v);\n";
    } else if (field.DataType == dtBoolean) {
      get = "  #get_{N} = ()=> this.__getV({INDEX}) == \"T\";\n";
      set = "  #set_{N} = (v)=> this.__setV({INDEX}, __safeBoolToString(v), AttributeRawType.String);\n";
    }
    std::string text(get);
    text += "  get {N}() {\n    return this.#get_{N}();\n  }\n";
    // Without a setter, an assignment to the property throws in strict code, which includes
    // modules and class bodies.
    if (!field.ReadOnly) {
      text += set;
      text += "  set {N}(value) {\n    this.#set_{N}(value);\n  }\n";
    }
    const std::string index = std::to_string(field.Index);
    const std::string type = TDataClassField::DataTypeToVarTypeJSText(field.DataType);
    return ExpandPlaceholders(text, {{"N", field.JSName}, {"INDEX", index}, {"TYPE", type}});
  }

  // The arguments in as() and in the detail getters follow one order: database name, script name,
  // alias, parent. Each object made by as() has its own localization, layout and field objects.
  std::string DataClassObjectClass(const std::string& layout) const {
    std::string out = Head(f.JSName + "__Class", f.JSDataClassClass);
    out += Expand("  as(alias) {\n"
                  "    return new {JSCLASS}__Class(this.classDatabaseName, this.className, alias, this.classParent);\n"
                  "  }\n"
                  "  __localization = new ObjectLocalization({CLASS_LITERAL});\n"
                  "  get localization() {\n"
                  "    return this.__localization;\n"
                  "  }\n");
    // The getter is written even without a layout, so that the class answers undefined instead of
    // inheriting its base's layout. With a layout, the expression runs on first read, when L and
    // the record class already exist.
    if (layout.empty())
      out += "  get attributesLayout() {\n    return undefined;\n  }\n";
    else
      out += ExpandPlaceholders("  __attributesLayout = undefined;\n"
                                "  get attributesLayout() {\n"
                                "    if(!this.__attributesLayout)\n"
                                "      this.__attributesLayout = {LAYOUT};\n"
                                "    return this.__attributesLayout;\n"
                                "  }\n",
                                {{"LAYOUT", layout}});
    for (const TJsClassField& field : f.Fields) out += FieldObject(field, false);
    // A detail object has this object as its parent and an empty alias. It too is created on first
    // read, so classes that are details of each other do not build one another endlessly.
    for (const TJsClassDetail& d : f.Details) {
      const std::string classLiteral = JsStringLiteral(d.ClassName), jsLiteral = JsStringLiteral(d.ClassJSName);
      out += ExpandPlaceholders("  #{D} = undefined;\n"
                                "  get {D}() {\n"
                                "    if (!this.#{D})\n"
                                "      this.#{D} = new {R}__Class({RNAME}, {RJSNAME}, \"\", this);\n"
                                "    return this.#{D};\n"
                                "  }\n",
                                {{"D", d.JSName}, {"R", d.ClassJSName}, {"RNAME", classLiteral}, {"RJSNAME", jsLiteral}});
    }
    return out += kClassEnd;
  }

  // The arguments in as() must stay in step with those FieldObject passes: data class, index,
  // source, name, script name, parent. Fields reached through a lookup get that lookup as their
  // parent, while those of the data-class object get undefined.
  std::string LookupFieldClass() const {
    std::string out = Head(f.JSName + "__LookupField", f.JSLookupBase);
    out += Expand("  as(alias) {\n"
                  "    return new {JSCLASS}__LookupField(this.dataClass, this.fieldIndex, this.fieldSource, "
                  "this.fieldDatabaseName, this.fieldName, this.fieldParent).__withAlias(alias);  \n"
                  "  }\n");
    for (const TJsClassField& field : f.Fields) out += FieldObject(field, true);
    return out += kClassEnd;
  }

  // The editor or search member: a private static filled by __initialize for a system
  // class, a getter of the imported application class otherwise.
  std::string AppMember(const TJsClassApp& app, std::string_view member) const {
    // Without an application no member is written, so a static read falls through to the base
    // class. The system form names the class instead of using "this", because a private static
    // read through a derived class throws.
    if (app.Empty()) return {};
    if (f.System)
      return ExpandPlaceholders("  static #{M} = undefined;\n  static get {M}() {\n    return {JSCLASS}.#{M};\n  }\n",
                                {{"M", member}, {"JSCLASS", f.JSName}});
    return ExpandPlaceholders("  static get {M}() {\n    return {APPCLASS};\n  }\n",
                              {{"M", member}, {"APPCLASS", app.ClassName}});
  }
  std::string AppInitializer(const TJsClassApp& app, std::string_view member) const {
    // The static stays undefined until __initialize has run this line. The "?." covers an import
    // that yields nothing, but a rejected import rejects __initialize, and the lines after it do
    // not run.
    if (app.Empty()) return {};
    const std::string specifier = QuotedJsLiterals("velmoran:" + app.FullName);
    const std::string className = QuotedJsLiterals(app.ClassName);
    return ExpandPlaceholders("    {JSCLASS}.#{M} = (await import({SPECIFIER}))?.[{APPCLASS}];\n",
                              {{"JSCLASS", f.JSName}, {"M", member}, {"SPECIFIER", specifier}, {"APPCLASS", className}});
  }

  std::string RecordClass(const std::string& script) const {
    std::string out = Head(f.JSName, f.JSBase);
    out += Expand("  static #dataClass = new {JSCLASS}__Class( {CLASS_LITERAL}, \"{JSCLASS}\" );\n");
    // A derived class passes its own data class up through super, so the default applies only when
    // the constructor is called without one.
    out += f.Application ? "  constructor(args = undefined) {\n    super(args);\n  }\n"
                         : Expand("  constructor(dataClass = {JSCLASS}.#dataClass) {\n    super(dataClass);\n  }\n");
    // Every system class gets __initialize, with an empty body when it has neither application.
    if (f.System)
      out += "  static async __initialize() {\n" + AppInitializer(f.Editor, "editorApp") +
             AppInitializer(f.Search, "searchApp") + "  }\n";
    out += Expand("  static get dataClass() {\n    return {JSCLASS}.#dataClass;\n  }\n"
                  "  static get baseClass() {\n    return {BASECLASS};\n  }\n"
                  "  static get rootClass() {\n    return {ROOTCLASS};\n  }\n"
                  "  get class() {\n    return {JSCLASS};\n  }\n"
                  "  get dataClass() {\n    return {JSCLASS}.#dataClass;\n  }\n");
    if (f.Document) out += Expand("  static get ocrTemplates() {\n    return {JSCLASS}.#dataClass.ocrTemplates;\n  }\n");
    out += AppMember(f.Editor, "editorApp");
    out += AppMember(f.Search, "searchApp");
    // These getters go through "this", so a derived class that inherits one gets the field object
    // of its own data class. Excluded fields have them too; Excluded only drops the instance
    // accessors. Customer.name is thus the field object, and name on a record is its value.
    for (const TJsClassField& field : f.Fields)
      out += ExpandPlaceholders("  static get {N}() {\n    return this.dataClass.{N};\n  }\n", {{"N", field.JSName}});
    for (const TJsClassDetail& d : f.Details)
      out += ExpandPlaceholders("  static get {D}() {\n    return this.dataClass.{D};\n  }\n", {{"D", d.JSName}});
    for (const TJsClassField& field : f.Fields)
      if (!field.Excluded) out += Accessors(field);
    // __getD receives the position in Details, from 0, so the third detail calls __getD(2) and the
    // order of the list matters.
    for (size_t i = 0; i < f.Details.size(); ++i) {
      const std::string index = std::to_string(i);
      out += ExpandPlaceholders("  get {D}() {\n    return this.__getD({INDEX}); \n  }\n",
                                {{"D", f.Details[i].JSName}, {"INDEX", index}});
    }
    // The class's script comes after the generated members because a later getter or method of the
    // same name replaces the earlier one in a class body. The added line end keeps a closing "//"
    // comment from swallowing the brace.
    if (!fOmitScript) out += script + "\n";
    return out += kClassEnd;
  }

  std::string CollectionClass(const std::string& extra) const {
    std::string out = Head(f.JSName + "s", f.JSBase + "s");
    // An application collection gets no constructor, so JavaScript's implicit one passes all
    // arguments to the base.
    if (!f.Application)
      out += Expand("  constructor( dataClass = {JSCLASS}.dataClass ) {\n    super( dataClass );\n  }\n");
    out += Expand("  get class() {\n    return {JSCLASS};\n  }\n"
                  "  get baseClass() {\n    return {BASECLASS};\n  }\n"
                  "  get rootClass() {\n    return {ROOTCLASS};\n  }\n"
                  "  get dataClass() {\n    return {JSCLASS}.dataClass;\n  }\n");
    // Nothing is added behind this text, so it must end its own last line if that line is a "//"
    // comment.
    out += extra;
    return out += kClassEnd;
  }

  const TJsClassFamily& f;
  bool fExport, fVariables, fCache, fOmitScript;
  // These strings must be declared before fNames, which takes views of them: members are
  // initialized in the order of declaration, not in that of the constructor's list.
  std::string fClassLiteral, fBaseClass, fRootClass;
  TValues fNames;
};

}  // namespace

std::string JSGenerate_Class(IDataClass* dataClass, bool exportClasses, bool asVariables, bool importFromCache,
                             bool omitScript, const std::string& collectionExtra,
                             const JSGenerate_ClassTypeDefines_ErrorCallback& onError) {
  TJsClassFamily family;
  if (!family.Read(dataClass, onError)) return {};
  TClassScriptWriter writer(family, exportClasses, asVariables, importFromCache, omitScript);
  // The class's script is not even asked for when it is to be omitted.
  return writer.Write(dataClass->GetAttributesLayoutCode(), omitScript ? std::string() : dataClass->GetScript(),
                      collectionExtra);
}

}  // namespace velmoran
