/*
 * Reads a data class once into plain names, fields and details, from which class texts can be
 * written without asking the model again. Read fills the object in steps: own name and flags, base
 * and root, applications, fields, then details. Each script name taken over passes through Accept,
 * which refuses names that are no identifiers and reports them. A refused name of the class, its
 * base or its root ends the reading, while other refused names only drop their own part. The value
 * methods and ClassDependencies work on the filled object, so they need a successful Read first.
 */
#include "client/script_text/js_class_family.h"

#include <algorithm>
#include <array>

#include "common/base/format.h"
#include "common/base/string_helpers.h"
#include "common/model/class_fields.h"
#include "common/model/data_class_interface.h"
#include "common/model/lookup_definition.h"
#include "common/serialization/json_text.h"

namespace velmoran {

namespace {

// The kinds handed to the error callback: kWarning for a refused script name, kError for a
// referenced class that cannot be found.
constexpr int32_t kWarning = 1;
constexpr int32_t kError = 2;
constexpr int32_t kStackDepth = 5;

// Fields whose script names get no instance accessors, by the class's script name.
const std::vector<std::string>& ExcludedOfClass(const std::string& jsName) {
  // Static, because the function returns a reference that must stay valid after the call.
  static const std::vector<std::string> app = {
      "id",      "name",           "label",       "creator",      "createdOn",
      "owner",   "modifier",       "modifiedOn",  "comment",      "versionCreator",
      "versionDate", "versionMajor", "versionMinor", "icon",      "base"};
  static const std::vector<std::string> none;
  return jsName == "App" ? app : none;
}

// Fields of a document class whose script names get no instance accessors: the record's own
// document members keep answering under these names. "checkedOutBy" (the user who checked the
// document out, a Grantee) joins the classic eight, so that a field of that script name does
// not hide it behind the user's ID, nor clash with its declaration.
const std::array<const char*, 9> kDocumentExcluded = {"creator",     "owner",        "modifier",
                                                      "comment",     "versionCreator", "versionDate",
                                                      "versionMajor", "versionMinor", "checkedOutBy"};

// System fields that the server maintains itself: no setter.
const std::array<const char*, 5> kServerMaintained = {"CDAT", "MDAT", "RHASH", "MAJOR", "MINOR"};

// Works for string vectors and for arrays of character pointers alike: comparing with a
// std::string compares the characters, not the addresses. Case matters here, unlike in
// ContainsText.
template <class List>
bool Contains(const List& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool ContainsText(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return AnsiSameText(s, name); });
}

// The class name is the part after the last dot: "crm.apps.OrderEditor" gives "OrderEditor", and a
// name without a dot is taken whole.
TJsClassApp AppOf(const std::string& fullName) {
  const size_t dot = fullName.rfind('.');
  return {fullName, dot == std::string::npos ? fullName : fullName.substr(dot + 1)};
}

}  // namespace


// The result does not depend on the callback, which may be empty. Each refused name is reported
// once per family, so a bad class name looked up by five fields gives one message, worded for the
// first place where it was met.
bool TJsClassFamily::Accept(const std::string& name, const std::string& what,
                            const JSGenerate_ClassTypeDefines_ErrorCallback& onError) {
  if (IsScriptIdentifier(name)) return true;
  if (!Contains(fRefused, name)) {
    fRefused.push_back(name);
    if (onError)
      onError(kWarning, Format("Script name \"%s\" of %s is not a valid identifier and is left out!", {name, what}),
              Variant(), kStackDepth);
  }
  return false;
}

// Expects a non-null class and a fresh object, since fields, details and refused names are
// appended to what is there. After a false result the object is only partly filled and must not be
// used for output.
bool TJsClassFamily::Read(IDataClass* dataClass, const JSGenerate_ClassTypeDefines_ErrorCallback& onError) {
  Name = dataClass->GetName();
  JSName = dataClass->GetJSName();
  if (!Accept(JSName, "data class " + Name, onError)) return false;
  System = dataClass->IsSystemClass();
  Document = dataClass->IsDocumentClass();
  Application = Name == "SYS$APP";
  Grantee = Name == "SYS$GRANTEE" || Name == "SYS$DSGRANTEE";

  // Names of the classes the four classes extend.
  if (RefPtr<IDataClass> base = dataClass->GetBaseClass()) {
    BaseName = base->GetName();
    BaseJSName = base->GetJSName();
    if (!Accept(BaseJSName, "base class " + BaseName + " of " + Name, onError)) return false;
    JSBase = BaseJSName;
    JSDataClassClass = BaseJSName + "__Class";
    JSLookupBase = BaseJSName + "__LookupField";
  } else {
    JSBase = "__Record";
    JSDataClassClass = "__Class";
    JSLookupBase = "__Field";
  }
  JSImplBase = "__record";
  // These cases come after the base class was read, so they replace the names derived from it;
  // BaseName and BaseJSName keep the real base. Grantee and log classes change only the record
  // bases and leave the data-class and lookup bases as they were.
  if (Application) {
    JSBase = "__App";
    JSImplBase = "__app";
    JSDataClassClass = "__Class";
    JSLookupBase = "__Field";
  } else if (Grantee) {
    JSBase = "__Grantee";
    JSImplBase = "__grantee";
  } else if (Name.starts_with("LOG$")) {
    JSBase = "__log";
    JSImplBase = "__log";
  }
  // "__Record" stands for having no root class; RootClassValue and ClassDependencies test for this
  // very name.
  RootName = "__Record";
  if (RefPtr<IDataClass> root = dataClass->GetRootClass()) {
    RootClassName = root->GetName();
    RootName = root->GetJSName();
    if (!Accept(RootName, "root class " + RootClassName + " of " + Name, onError)) return false;
  }

  // Applications: a class name that is no identifier leaves the application out.
  const auto app = [&](const std::string& fullName) {
    TJsClassApp a = AppOf(fullName);
    if (!a.Empty() && !Accept(a.ClassName, "application " + fullName + " of " + Name, onError)) a = {};
    return a;
  };
  Editor = app(dataClass->EditorApp());
  Search = app(dataClass->SearchApp());

  // Fields that have a script name, with their accessors.
  std::vector<std::string> excluded = ExcludedOfClass(JSName);
  if (Document) excluded.insert(excluded.end(), kDocumentExcluded.begin(), kDocumentExcluded.end());
  TClassFields* fields = dataClass->GetNormalizedFields();
  const int32_t count = fields ? fields->Count() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TClassField* f = fields->Get(i);
    TJsClassField field;
    field.JSName = f->GetJavaScriptName();
    if (field.JSName.empty() || !Accept(field.JSName, "field " + Name + "." + f->GetName(), onError)) continue;
    // The index is the position in the full normalized list, not in Fields. If the second of three
    // fields has no script name, the two kept fields have the indexes 0 and 2.
    field.Index = i;
    field.Name = f->GetName();
    field.Source = f->GetSource();
    field.DataType = f->GetDataType();
    field.Lookup = f->IsLookup();
    field.Excluded = Contains(excluded, field.JSName);
    const bool system = f->IsSystem();
    // A field with a level above 0 is read-only as well. The server-maintained names count only
    // for system fields, so a user field named "CDAT" keeps its setter.
    field.ReadOnly = f->IsReadOnly() || f->GetLevel() > 0 || (system && Contains(kServerMaintained, field.Name));
    field.SystemID = system && field.Name == "ID";
    if (field.Lookup) {
      TClassFieldLookupDefinition* lookup = f->LookUpIfAny();
      // A missing definition and a missing class object both end as null here. The error is
      // reported, but the field stays in the list with empty lookup names and is then treated by
      // its data type.
      auto* looked = lookup ? dynamic_cast<IDataClass*>(lookup->DataClassObject()) : nullptr;
      if (!looked) {
        if (onError)
          onError(kError,
                  Format("Lookup field's %s.%s DataClass %s does not exist in the system!",
                         {JSName, field.JSName, lookup ? lookup->GetDataClass() : std::string()}),
                  Variant(), kStackDepth);
      } else {
        // The class name and script name of the lookup are either both set or both empty, so a
        // refused script name clears the class name again.
        const std::string lookedName = looked->GetJSName();
        field.LookupClassName = looked->GetName();
        if (Accept(lookedName, "looked-up class " + field.LookupClassName + " of " + Name + "." + field.Name, onError))
          field.LookupJSName = lookedName;
        else
          field.LookupClassName.clear();
      }
    }
    Fields.push_back(std::move(field));
  }

  // Details: the master-detail relations, each script name once (first occurrence among
  // all relations, compared without regard to case).
  if (dataClass->HasDetails()) {
    RefPtr<IDataClassDependencies> dependencies = dataClass->GetClassesDependOnMe();
    std::vector<std::string> seen;
    const int32_t n = dependencies ? dependencies->Count() : 0;
    for (int32_t i = 0; i < n; ++i) {
      RefPtr<IDataClassDependency> d = dependencies->Get(i);
      if (!d) continue;
      TJsClassDetail detail;
      detail.JSName = d->GetJSName();
      // Names are noted before the kind of relation is checked. If "Items" first occurs on another
      // kind of relation, a later master-detail relation "items" is left out too.
      if (ContainsText(seen, detail.JSName)) continue;
      seen.push_back(detail.JSName);
      if (detail.JSName.empty() || d->GetType() != TDataClassTypes::DependencyType::MasterDetailDependency) continue;
      if (!Accept(detail.JSName, "detail of " + Name, onError)) continue;
      RefPtr<IDataClass> ref = d->GetRefDataClassObject();
      if (!ref) {
        if (onError)
          onError(kError, Format("Detail %s.%s: its DataClass does not exist in the system!", {JSName, detail.JSName}),
                  Variant(), kStackDepth);
        continue;
      }
      detail.ClassName = ref->GetName();
      detail.ClassJSName = ref->GetJSName();
      if (!Accept(detail.ClassJSName, "detail class " + detail.ClassName + " of " + Name, onError)) continue;
      Details.push_back(std::move(detail));
    }
  }
  return true;
}

std::string TJsClassFamily::BaseClassValue() const { return JSBase == "__Record" ? "undefined" : JSBase; }

// Turns the internal marker into the word that scripts use when there is no root class.
std::string TJsClassFamily::RootClassValue() const { return RootName == "__Record" ? "undefined" : RootName; }

// Gives the base first, then the root if wanted, the looked-up classes and the detail classes.
// Each name appears once, compared without regard to case, and the class itself is left out, so a
// lookup to its own class adds no dependency.
std::vector<TJsClassFamily::TReference> TJsClassFamily::ClassDependencies(bool withRoot) const {
  std::vector<TReference> out;
  const auto add = [&](const std::string& jsName, const std::string& name) {
    if (jsName.empty() || jsName == JSName) return;
    if (std::none_of(out.begin(), out.end(), [&](const TReference& r) { return AnsiSameText(r.JSName, jsName); }))
      out.push_back({jsName, name});
  };
  add(BaseJSName, BaseName);
  if (withRoot && RootName != "__Record") add(RootName, RootClassName);
  for (const TJsClassField& f : Fields) add(f.LookupJSName, f.LookupClassName);
  for (const TJsClassDetail& d : Details) add(d.ClassJSName, d.ClassName);
  return out;
}

}  // namespace velmoran
