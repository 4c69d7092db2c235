// The family of script classes that the client writes for one data class: the record class
// named by the class's script name, its collection class (the name followed by "s"), its
// data-class object class ("__Class") and its lookup-field class ("__LookupField").
//
// TJsClassFamily reads a data class once and keeps what both generators need: the names of
// the four classes and of the classes they extend, the fields with their accessors, the
// detail relations and the editor and search applications. The script of the classes is
// written by JSGenerate_Class (client/binding/js_class_script.h), their TypeScript
// declarations by JSGenerate_ClassTypeDefines (client/binding/js_class_declarations.h).
//
// Every name that ends up as an identifier in the generated text (the class's script name,
// those of its base and root class, of fields, details, looked-up and detail classes, and the
// class names of applications) must match ^[A-Za-z_$][A-Za-z0-9_$]*$. A name that does not
// is left out, with one warning per name through the error callback (kind 1, depth 5); a
// class whose own, base or root script name is refused yields no text at all. Other texts of
// the server (class, field and application names) reach the generated text only as quoted
// string literals. The class's own script, its attribute layout and the collection extra
// text are code of the server, trusted through the verified connection, and written as they
// come.
//
// No state: each call builds its own family. Interface calls follow their owners' rules;
// their exceptions propagate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/script_text/js_error_callback.h"
#include "client/script_text/js_text.h"
#include "common/base/types.h"
#include "common/base/variant.h"

namespace velmoran {

class IDataClass;

// One field of the normalized field list that has a (valid) script name.
struct TJsClassField {
  int32_t Index = 0;              // position in the normalized field list, from 0
  std::string Name;               // the field's name
  std::string JSName;             // its script name
  std::string Source;             // its source (the data class's name when it has none)
  TFieldDataType DataType = dtSpec;
  bool Lookup = false;            // kind LookUp: read and written through the lookup accessors
  std::string LookupJSName;       // the looked-up class's script name when it is known
  std::string LookupClassName;    // and its data class name
  bool Excluded = false;          // no instance getter and setter
  bool ReadOnly = false;          // no setter
  bool SystemID = false;          // the system field "ID" (declared without setter)
};

// One detail relation that the record class exposes, in the order of the dependencies.
struct TJsClassDetail {
  std::string JSName;             // the detail's script name
  std::string ClassName;          // the detail data class's name
  std::string ClassJSName;        // its script name
};

// The editor or search application of a class; empty when it has none.
struct TJsClassApp {
  std::string FullName;           // "tools.editors.CustomerEditor"
  std::string ClassName;          // "CustomerEditor" (the part after the last ".")
  bool Empty() const noexcept { return FullName.empty(); }
};

struct TJsClassFamily {
  // Reads the data class; false (with the warning given) when its own, base or root script
  // name is refused, and then the family must not be written.
  bool Read(IDataClass* dataClass, const JSGenerate_ClassTypeDefines_ErrorCallback& onError);

  std::string Name;               // {CLASS}: the data class name
  std::string JSName;             // {JSCLASS}: its script name
  std::string BaseName;           // the base class's name; empty without base class
  std::string BaseJSName;         // and its script name
  std::string JSBase;             // {JSBASE}: the class the record class extends
  std::string JSImplBase;         // {JSIMPLBASE}: the native script class behind it
  std::string JSDataClassClass;   // {JSDATACLASSCLASS}: what the data-class object class extends
  std::string JSLookupBase;       // {JSLOOKUPBASE}: what the lookup-field class extends
  std::string RootName;           // the root class's script name, "__Record" without root
  std::string RootClassName;      // and its data class name
  bool System = false;            // name begins with "SYS$" or "LOG$"
  bool Document = false;
  bool Application = false;       // "SYS$APP"
  bool Grantee = false;           // "SYS$GRANTEE" or "SYS$DSGRANTEE"
  TJsClassApp Editor;
  TJsClassApp Search;
  std::vector<TJsClassField> Fields;
  std::vector<TJsClassDetail> Details;

  // {BASECLASS} and {ROOTCLASS}: the name, or "undefined" for "__Record".
  std::string BaseClassValue() const;
  std::string RootClassValue() const;
  // Another data class that the family refers to.
  struct TReference {
    std::string JSName;
    std::string Name;
  };
  // The other classes this family refers to, each once (script names compared without
  // regard to case) and never the class itself: the base class, with withRoot the root
  // class, the looked-up classes in field order, then the detail classes.
  std::vector<TReference> ClassDependencies(bool withRoot) const;

private:
  // Warns once per refused name; answers whether the name may be used.
  bool Accept(const std::string& name, const std::string& what,
              const JSGenerate_ClassTypeDefines_ErrorCallback& onError);
  std::vector<std::string> fRefused;
};

}  // namespace velmoran
