// A data class for the generators of script classes and their declarations: script name,
// layout, script, applications, details and a normalized field list that the test fills
// directly (positions, levels and flags exactly as written), plus the reports of the
// generators' error callback.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/script_text/js_class_family.h"
#include "client/script_text/js_class_script.h"
#include "common/model/class_fields.h"
#include "common/model/lookup_definition.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

class TScriptDataClass;

class TFakeDependency : public TReadOnlyDependency {
public:
  TFakeDependency(std::string jsName, TDataClassTypes::DependencyType type, IDataClass* ref)
      : fJSName(std::move(jsName)), fType(type), fRef(ref) {}
  std::string GetJSName() override { return fJSName; }
  TDataClassTypes::DependencyType GetType() override { return fType; }
  RefPtr<IDataClass> GetRefDataClassObject() override { return fRef; }

private:
  std::string fJSName;
  TDataClassTypes::DependencyType fType;
  IDataClass* fRef;  // not counted: a class may depend on itself
};

class TFakeDependencies : public TInterfacedObject, public virtual IDataClassDependencies {
public:
  int32_t Count() override { return static_cast<int32_t>(Items.size()); }
  RefPtr<IDataClassDependency> Get(int32_t index) override { return Items.at(static_cast<size_t>(index)); }
  std::vector<RefPtr<IDataClassDependency>> Items;
};

class TScriptDataClass : public TFakeDataClass {
public:
  TScriptDataClass(const std::string& name, std::string jsName, IDataClass* base = nullptr)
      : TFakeDataClass(name, {}, base), JSName(std::move(jsName)), Fields(name, false) {}

  std::string GetJSName() override { return JSName; }
  std::string GetAttributesLayoutCode() override { return Layout; }
  std::string GetScript() override { return Script; }
  TClassFields* GetNormalizedFields() override { return &Fields; }
  RefPtr<IDataClassDependencies> GetClassesDependOnMe() override { return fDependencies; }
  bool HasDetails() override { return Details; }
  std::string EditorApp() override { return Editor; }
  std::string SearchApp() override { return Search; }

  // A data field; the flags are set after it is added.
  TClassField* Field(const std::string& name, const std::string& jsName, TFieldDataType type = dtVarString) {
    return Fields.Add(name, jsName, "", TDataClassField::Kind::Data, type, Variant(), 0, 0, false, false, -1, {}, "",
                      false, "", false);
  }
  // A system field ("ID", "CDAT", ...), with the system attribute.
  TClassField* SystemField(const std::string& name, const std::string& jsName, TFieldDataType type) {
    TClassField* f = Field(name, jsName, type);
    f->SetAttributesFlags({faSystem, faValue});
    return f;
  }
  // A lookup field of the class `looked` (by its name); unknown to the session when null.
  TClassField* LookupField(const std::string& name, const std::string& jsName, const std::string& lookedName,
                           IDataClass* looked) {
    TClassField* f = Fields.Add(name, jsName, "", TDataClassField::Kind::LookUp, dtVarString, Variant(), 0, 0, false,
                                false, -1, {}, "", false, "", false);
    f->GetLookUp()->SetDataClass(lookedName);
    f->GetLookUp()->SetDataClassObject(looked);
    return f;
  }
  void Dependency(const std::string& jsName, TDataClassTypes::DependencyType type, IDataClass* ref) {
    fDependencies->Items.push_back(New<TFakeDependency>(jsName, type, ref));
    Details = true;
  }

  std::string JSName;
  std::string Layout;
  std::string Script;
  std::string Editor;
  std::string Search;
  bool Details = false;
  TClassFields Fields;

private:
  RefPtr<TFakeDependencies> fDependencies = New<TFakeDependencies>();
};

// What the generators reported through their error callback.
struct TReport {
  int32_t Kind;
  std::string Message;
  int32_t Depth;
  bool operator==(const TReport&) const = default;
};

struct TReports {
  std::vector<TReport> Items;
  JSGenerate_ClassTypeDefines_ErrorCallback Callback() {
    return [this](int32_t kind, const std::string& message, const Variant& data, int32_t depth) {
      EXPECT_TRUE(data.IsEmpty()) << message;
      Items.push_back({kind, message, depth});
    };
  }
};

// Occurrences of the text in the whole text.
inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// INVOICE (script name Invoice) with the text field NO (script name no) at position 0.
inline RefPtr<TScriptDataClass> Invoice() {
  RefPtr<TScriptDataClass> c = New<TScriptDataClass>("INVOICE", "Invoice");
  c->Field("NO", "no");
  return c;
}

inline std::string Generate(IDataClass* c, TReports* reports = nullptr, bool exportClasses = false,
                            bool variables = false, bool cache = false, bool omitScript = false,
                            const std::string& extra = {}) {
  TReports ignored;
  return JSGenerate_Class(c, exportClasses, variables, cache, omitScript, extra,
                          (reports ? reports : &ignored)->Callback());
}

inline std::string GenerateCached(IDataClass* c, TReports* reports = nullptr) {
  return Generate(c, reports, false, false, true);
}

}  // namespace velmoran::test
