/*
 * Generates the base script that defines the enumeration-like classes and two helper functions,
 * and on request the matching TypeScript declarations. A single table feeds both outputs:
 * ClassScript turns an entry into running code and ClassDeclaration turns it into a type, so names
 * stay in step unless an entry brings its own declaration. Table order is output order, and it
 * matters because a class must be defined before another extends it.
 */
#include "client/script_text/js_base_types.h"

#include <vector>

namespace velmoran {

namespace {

// The value is pasted into the script without quoting, so a string constant carries its own
// quotes: "\"A\"" yields static Application = "A", while "1 << 9" stays an expression that the
// engine evaluates to 512.
struct TBaseMember {
  const char* name;
  const char* value;  // as script code
};

// One class of the base script. Its declaration is "declare class <name> extends <base> {",
// a line "static readonly <member>: <member_type><member_end>" per member and "}", unless
// `declaration` gives it whole.
struct TBaseClass {
  const char* name;
  // Evaluated when the class definition runs, so the base must exist by then. AttributeValueType
  // therefore stands before DesignPropertyValueType in the table, while Attribute and
  // AttributeSpace are not defined by this text and have to be present before it runs.
  const char* base;
  std::vector<TBaseMember> members;
  const char* member_type = "number";
  const char* member_end = ";";
  // An empty string is not the same as null in its test but adds no text, so entries use it to
  // reach the next field.
  const char* body = nullptr;         // the script's class body instead of the members
  // Needed where the script form cannot be turned into a type line by line, as for the constructor
  // of DesignProperty, whose parameters have types in the declaration but not in the script. Such
  // an entry must be kept in step by hand: a new member of ApplicationType has to be added in both
  // places.
  const char* declaration = nullptr;  // the whole declaration
};

// Builds the table on the first call and returns the same constant object afterwards; C++ makes
// that first initialisation thread-safe.
const std::vector<TBaseClass>& BaseClasses() {
  static const std::vector<TBaseClass> classes = {
      {"AttributeKind",
       "Number",
       {{"Field", "0"}, {"Panel", "1"}, {"Sheet", "2"}, {"Space", "3"}, {"Button", "4"}, {"Image", "5"},
        {"HorizontalSplit", "6"}}},
      // The design code of image attributes names ImageKind.Binary ... ImageKind.Icon, and
      // their script text rebuilds with them: without the class both fail.
      {"ImageKind", "Number", {{"Binary", "0"}, {"Base64", "1"}, {"File", "2"}, {"Url", "3"}, {"Icon", "4"}}},
      {"AttributeValueType",
       "Number",
       {{"Unknown", "0"},   {"Boolean", "1"},   {"Integer", "2"},  {"Largeint", "3"},   {"Numeric", "4"},
        {"Currency", "5"},  {"Float", "6"},     {"Double", "7"},   {"Bcd", "8"},        {"Date", "9"},
        {"Time", "10"},     {"DateTime", "11"}, {"FixString", "12"}, {"String", "13"},  {"Password", "14"},
        {"HyperLink", "15"}, {"Memo", "16"},    {"RichText", "17"}, {"Blob", "18"},     {"Image", "19"},
        {"Object", "20"}}},
      {"AttributeRawType",
       "Number",
       {{"Empty", "0"}, {"Integer", "3"}, {"Integer64", "20"}, {"AnsiString", "256"}, {"String", "258"},
        {"Double", "5"}, {"Currency", "6"}, {"Date", "7"}, {"Boolean", "11"}, {"Object", "73"},
        {"ByteArray", "8209"}}},
      // Its declaration lists UserTemplate before UserDialog, and its lines end without ";".
      {"ApplicationType",
       "String",
       {{"Application", "\"A\""}, {"Container", "\"C\""}, {"Module", "\"M\""}, {"Web", "\"W\""},
        {"UserControl", "\"U\""}, {"UserDialog", "\"D\""}, {"UserTemplate", "\"T\""},
        {"ApplicationTemplate", "\"P\""}, {"FileTemplate", "\"F\""}},
       "string",
       "",
       nullptr,
       "declare class ApplicationType extends String {\n"
       "  static readonly Application: string\n"
       "  static readonly Container: string\n"
       "  static readonly Module: string\n"
       "  static readonly Web: string\n"
       "  static readonly UserControl: string\n"
       "  static readonly UserTemplate: string\n"
       "  static readonly UserDialog: string\n"
       "  static readonly ApplicationTemplate: string\n"
       "  static readonly FileTemplate: string\n"
       "}\n"},
      {"DataClassFlags",
       "Number",
       {{"HasFiles", "1 << 9"},        {"HasSecurity", "1 << 10"},   {"HasRecordIntegrity", "1 << 11"},
        {"MonitorUserAccess", "1 << 12"}, {"CustomClass", "1 << 13"}, {"MemoryClass", "1 << 14"},
        {"HasDetails", "1 << 15"},      {"CompressFiles", "1 << 16"}, {"EncryptFiles", "1 << 17"},
        {"HasFileIntegrity", "1 << 18"}, {"LogChanges", "1 << 19"},  {"ForDeletition", "1 << 20"},
        {"DontCheckSQL", "1 << 21"},    {"UseRecycleBin", "1 << 22"}, {"InValid", "1 << 23"},
        {"Questionable", "1 << 24"},    {"ToDo", "1 << 25"}}},
      {"ClassFieldVisibility",
       "String",
       {{"Search", "\"search\""}, {"Result", "\"result\""}, {"Attribute", "\"attribute\""}},
       "string",
       ""},
      {"AttributeText", "AttributeSpace", {}, "", "", "", "declare class AttributeText extends AttributeSpace{}\n"},
      {"DesignProperty",
       "Attribute",
       {},
       "",
       "",
       "  constructor( name, type, value, defaultValue, possibleValues ) {\n"
       "    super({ name, label: name, type, value, defaultValue, values: possibleValues });\n"
       "  }\n",
       "declare class DesignProperty extends Attribute{\n"
       "  constructor( name: string, type: AttributeValueType,\n"
       "               value?: any, defaultValue?: any,\n"
       "               possibleValues?: AttributeValueArray );\n"
       "}\n"},
      {"DesignPropertyValueType",
       "AttributeValueType",
       {},
       "",
       "",
       "",
       "declare class DesignPropertyValueType extends AttributeValueType{}\n"},
      {"Align",
       "Number",
       {{"None", "0"}, {"Top", "1"}, {"Bottom", "2"}, {"Left", "3"}, {"Right", "4"}, {"Client", "5"}}},
      {"Alignment", "Number", {{"Auto", "-1"}, {"Left", "0"}, {"Right", "1"}, {"Center", "2"}}},
      {"VerticalAlignment", "Number", {{"Top", "0"}, {"Center", "1"}, {"Bottom", "2"}}},
      {"SortingOrder", "String", {{"Asc", "\"asc\""}, {"Desc", "\"desc\""}}, "string"},
      {"SummaryKind",
       "String",
       {{"Sum", "\"sum\""}, {"Min", "\"min\""}, {"Max", "\"max\""}, {"Count", "\"count\""}, {"Avg", "\"avg\""}},
       "string"},
      {"SummaryPosition",
       "String",
       {{"Group", "\"group\""}, {"GroupFooter", "\"groupfooter\""}, {"Footer", "\"footer\""}},
       "string"},
      // The numbers of the condition operators; 26 and 27, the brackets, are no operators of a
      // where clause.
      {"WhereOperator",
       "Number",
       {{"Equal", "0"},       {"NotEqual", "1"},     {"GreaterThan", "2"},  {"LessThan", "3"},
        {"GreaterThanOrEqual", "4"}, {"LessThanOrEqual", "5"}, {"IsNull", "6"}, {"IsNotNull", "7"},
        {"In", "8"},          {"Between", "9"},      {"Containing", "10"},  {"Like", "11"},
        {"StartsWith", "12"}, {"EndsWith", "13"},    {"Yesterday", "14"},   {"Today", "15"},
        {"Tomorrow", "16"},   {"LastWeek", "17"},    {"LastMonth", "18"},   {"LastYear", "19"},
        {"ThisWeek", "20"},   {"ThisMonth", "21"},   {"ThisYear", "22"},    {"NextWeek", "23"},
        {"NextMonth", "24"},  {"NextYear", "25"},    {"LastNDays", "28"},   {"NextNDays", "29"},
        {"UntilToday", "30"}, {"FromToday", "31"},   {"LoggedUser", "32"},  {"UntilNow", "33"},
        {"FromNow", "34"}}},
      {"SortOrder", "String", {{"None", "\"none\""}, {"Asc", "\"asc\""}, {"Desc", "\"desc\""}}, "string"},
      {"FileAttribute",
       "Number",
       {{"ReadOnly", "0"}, {"Hidden", "1"}, {"System", "2"}, {"Directory", "3"}, {"Archive", "4"},
        {"Device", "5"}, {"Normal", "6"}, {"Temporary", "7"}, {"Compressed", "10"}, {"Offline", "11"},
        {"Encrypted", "13"}, {"SymLink", "14"}},
       "Number"},
      {"LogAction",
       "String",
       {{"Created", "\"C\""}, {"Modified", "\"M\""}, {"Deleted", "\"D\""}, {"Version", "\"V\""},
        {"Granted", "\"G\""}, {"Revoked", "\"R\""}, {"Scheduler", "\"S\""}, {"Other", "\"O\""}},
       "string"},
  };
  return classes;
}

// Both helpers end up in the script but not in the declarations. The first accepts a __class
// object as it is, or a constructor derived from __record, for which it returns the dataClass
// property; __record itself does not pass, as its prototype is no instance of it. The second maps
// strings by content, so 'T' and '1' give 'T' but 'true' gives 'F', and other values by
// truthiness. Its loose == is needed for String objects, which === would never match with a
// literal.
constexpr const char* kUtilityFunctions = R"JS(function __queryGetClassSafe(dataClass) {
  if (dataClass instanceof __class) return dataClass;
  if (typeof dataClass === 'function' && dataClass.prototype instanceof __record) return dataClass.dataClass;
  throw `Incorect parameter! ${dataClass} can cannot be treated as DataClass object!`;
}

function __safeBoolToString(val) {
  if (typeof val === 'string' || val instanceof String) return val == 'T' || val == '1' ? 'T' : 'F';
  return Boolean(val) ? 'T' : 'F';
}

)JS";

std::string ClassScript(const TBaseClass& c) {
  std::string text = std::string("class ") + c.name + " extends " + c.base + " {\n";
  // A body is written ahead of the members; the entries that have one leave their member list
  // empty.
  if (c.body) text += c.body;
  // For AttributeKind the second member becomes "  static Panel = 1;". The constants are plain
  // numbers or strings, not instances of the class, so instanceof does not recognise them.
  for (const TBaseMember& m : c.members) text += std::string("  static ") + m.name + " = " + m.value + ";\n";
  return text + "}\n\n";
}

std::string ClassDeclaration(const TBaseClass& c) {
  // A ready-made declaration wins over the generated one, and the member type and line end of that
  // entry then have no effect.
  if (c.declaration) return c.declaration;
  std::string text = std::string("declare class ") + c.name + " extends " + c.base + " {\n";
  for (const TBaseMember& m : c.members)
    text += std::string("  static readonly ") + m.name + ": " + c.member_type + c.member_end + "\n";
  return text + "}\n";
}

}  // namespace

// Fills the script text in every call and the declarations on request, replacing what the strings
// held. The table is walked twice, which keeps the two outputs in the same class order.
void JSGenerate_BaseTypes(std::string& script, std::string& declarations, bool with_declarations) {
  // The directive has to be the first statement, since JavaScript honours 'use strict' just at the
  // start of a script or function. Text put in front of this one must not contain a statement, or
  // strict mode is lost.
  script = "'use strict';\n\n";
  for (const TBaseClass& c : BaseClasses()) script += ClassScript(c);
  script += kUtilityFunctions;
  // A separator of two slashes and 82 asterisks. It ends with a line break, so code appended after
  // it does not become part of the comment.
  script += "//" + std::string(82, '*') + "\n";
  // Without the request the caller's declarations string is left as it was, not emptied.
  if (!with_declarations) return;
  declarations.clear();
  for (const TBaseClass& c : BaseClasses()) declarations += ClassDeclaration(c);
}

}  // namespace velmoran
