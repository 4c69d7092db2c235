// The base script and its declarations as the generator writes them, with the classes it
// declares in their order: shared by the text tests and the tests that run the script.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "client/script_text/js_base_types.h"

namespace velmoran::test::base_types {


// Passing false leaves the declarations string untouched, so it is dropped here and only the
// script is returned. Each call starts from fresh strings, so tests can compare two results
// without sharing state.
inline std::string BaseScript() {
  std::string script, declarations;
  JSGenerate_BaseTypes(script, declarations, false);
  return script;
}

// With true, one call writes both texts. The script is generated as well and thrown away, because
// the callers of this function compare only the declarations.
inline std::string BaseDeclarations() {
  std::string script, declarations;
  JSGenerate_BaseTypes(script, declarations, true);
  return declarations;
}

// getline cuts at each "\n" and drops it, so "a\nb\n" gives two lines with no empty one at the
// end, while a blank line in the middle stays as an empty string. A "\r" before the break would
// stay in the line and defeat a whole-line comparison.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The classes of the base script in their order, each with its base class and its members
// as "name:value" in their order.
struct ExpectedClass {
  const char* name;
  const char* base;
  // An empty string means a class without members. Otherwise the number of members is the number
  // of commas plus one, so neither a name nor a value may contain a comma, and no comma may trail
  // at the end.
  const char* members;
};
// The order of the rows is part of the expectation: the text tests walk the table from top to
// bottom and fail when a class appears earlier than the row before it. Values are stored as
// results, not as the script spells them: HasFiles is 512 here, while the script text says 1 << 9.
inline const ExpectedClass kClasses[] = {
    {"AttributeKind", "Number", "Field:0,Panel:1,Sheet:2,Space:3,Button:4,Image:5,HorizontalSplit:6"},
    {"ImageKind", "Number", "Binary:0,Base64:1,File:2,Url:3,Icon:4"},
    {"AttributeValueType", "Number",
     "Unknown:0,Boolean:1,Integer:2,Largeint:3,Numeric:4,Currency:5,Float:6,Double:7,Bcd:8,Date:9,Time:10,"
     "DateTime:11,FixString:12,String:13,Password:14,HyperLink:15,Memo:16,RichText:17,Blob:18,Image:19,Object:20"},
    {"AttributeRawType", "Number",
     "Empty:0,Integer:3,Integer64:20,AnsiString:256,String:258,Double:5,Currency:6,Date:7,Boolean:11,Object:73,"
     "ByteArray:8209"},
    {"ApplicationType", "String",
     "Application:A,Container:C,Module:M,Web:W,UserControl:U,UserDialog:D,UserTemplate:T,ApplicationTemplate:P,"
     "FileTemplate:F"},
    {"DataClassFlags", "Number",
     "HasFiles:512,HasSecurity:1024,HasRecordIntegrity:2048,MonitorUserAccess:4096,CustomClass:8192,"
     "MemoryClass:16384,HasDetails:32768,CompressFiles:65536,EncryptFiles:131072,HasFileIntegrity:262144,"
     "LogChanges:524288,ForDeletition:1048576,DontCheckSQL:2097152,UseRecycleBin:4194304,InValid:8388608,"
     "Questionable:16777216,ToDo:33554432"},
    {"ClassFieldVisibility", "String", "Search:search,Result:result,Attribute:attribute"},
    {"AttributeText", "AttributeSpace", ""},
    {"DesignProperty", "Attribute", ""},
    {"DesignPropertyValueType", "AttributeValueType", ""},
    {"Align", "Number", "None:0,Top:1,Bottom:2,Left:3,Right:4,Client:5"},
    {"Alignment", "Number", "Auto:-1,Left:0,Right:1,Center:2"},
    {"VerticalAlignment", "Number", "Top:0,Center:1,Bottom:2"},
    {"SortingOrder", "String", "Asc:asc,Desc:desc"},
    {"SummaryKind", "String", "Sum:sum,Min:min,Max:max,Count:count,Avg:avg"},
    {"SummaryPosition", "String", "Group:group,GroupFooter:groupfooter,Footer:footer"},
    {"WhereOperator", "Number",
     "Equal:0,NotEqual:1,GreaterThan:2,LessThan:3,GreaterThanOrEqual:4,LessThanOrEqual:5,IsNull:6,IsNotNull:7,"
     "In:8,Between:9,Containing:10,Like:11,StartsWith:12,EndsWith:13,Yesterday:14,Today:15,Tomorrow:16,"
     "LastWeek:17,LastMonth:18,LastYear:19,ThisWeek:20,ThisMonth:21,ThisYear:22,NextWeek:23,NextMonth:24,"
     "NextYear:25,LastNDays:28,NextNDays:29,UntilToday:30,FromToday:31,LoggedUser:32,UntilNow:33,FromNow:34"},
    {"SortOrder", "String", "None:none,Asc:asc,Desc:desc"},
    {"FileAttribute", "Number",
     "ReadOnly:0,Hidden:1,System:2,Directory:3,Archive:4,Device:5,Normal:6,Temporary:7,Compressed:10,Offline:11,"
     "Encrypted:13,SymLink:14"},
    {"LogAction", "String", "Created:C,Modified:M,Deleted:D,Version:V,Granted:G,Revoked:R,Scheduler:S,Other:O"},
};


}  // namespace velmoran::test::base_types
