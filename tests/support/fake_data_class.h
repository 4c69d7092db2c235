// Small stand-ins for the data class layer: a data class with a definition, a base class
// and flags, a grantee with a name, groups and the administrator flag, and the base of a
// dependency that is only read.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "common/model/class_definition.h"
#include "common/model/data_class_interface.h"
#include "common/model/normalized_fields.h"
#include "common/model/rights.h"
#include "common/query/storage_interface.h"
#include "platform/exception.h"

namespace velmoran::test {

// A data class without a server behind it. Tests steer it through the public members Document,
// Monitored, ID and Denied, which are read at the time of each call, while name, category, fields
// and application names come from the definition it owns.
class TFakeDataClass : public TInterfacedObject, public virtual IDataClass {
public:
  // The name is kept only in the definition, so GetName follows a later change made there. The
  // base is held by a counted reference and lives at least as long as this class.
  TFakeDataClass(std::string name, std::string label = {}, IDataClass* base = nullptr)
      : fLabel(std::move(label)), fBase(base) {
    fDefinition.SetName(name);
  }
  ~TFakeDataClass() override {
    // Gives back the reference taken in GetNormalizedFields; the list is absent if nobody asked
    // for it.
    if (fNormalized) TClassFields::ReleaseAndNil(fNormalized);
  }

  int32_t GetIndex() override { return -1; }
  std::string GetID() override { return ID; }
  std::string GetName() override { return fDefinition.GetName(); }
  std::string GetJSName() override {
    return fDefinition.GetJavaScriptName().empty() ? GetName() : fDefinition.GetJavaScriptName();
  }
  std::string GetLabel() override { return fLabel; }
  std::string GetDescription() override { return {}; }
  std::string GetCategory() override { return fDefinition.GetCategory(); }
  std::string GetIconName() override { return {}; }
  RefPtr<IIcon> GetIcon() override { return nullptr; }
  std::string GetBaseClassName() override { return fBase ? fBase->GetName() : std::string(); }
  RefPtr<IDataClass> GetBaseClass() override { return fBase; }
  // Climbs the base classes until one has no base: for C over B over A the answer is A, and a
  // class without a base answers itself.
  RefPtr<IDataClass> GetRootClass() override {
    RefPtr<IDataClass> c(this);
    while (RefPtr<IDataClass> b = c->GetBaseClass()) c = b;
    return c;
  }
  RefPtr<IDataClass> GetLogClass() override { return nullptr; }
  // The bits combine: a monitored document class answers 0x1200, a plain class 0.
  int32_t GetFlags() override { return (Document ? 0x200 : 0) | (Monitored ? 0x1000 : 0); }
  TClassDefinition* GetDefinition() override { return &fDefinition; }
  std::string GetAttributesLayoutCode() override { return {}; }
  std::string GetScript() override { return {}; }
  TClassFields* GetFields() override { return fDefinition.Fields(); }
  // Made once and kept, as the data class layer does.
  TClassFields* GetNormalizedFields() override {
    // The list is built from the class as it stands at the first call and is not rebuilt, so set
    // up the definition before asking for it.
    if (!fNormalized) {
      fNormalized = CreateNormalizedFields(this, true);
      // The raw pointer needs a reference of its own, which the destructor releases. Callers
      // receive the pointer without a reference added for them.
      fNormalized->__AddRef();
    }
    return fNormalized;
  }
  RefPtr<IDataClassDependencies> GetClassesDependOnMe() override { return New<TNoDataClassDependencies>(); }
  RefPtr<IDataClassDependencies> GetIDependOnClasses() override { return New<TNoDataClassDependencies>(); }
  // No storages.
  RefPtr<IStorage> GetPrimaryStorage() override { return nullptr; }
  IStorages* GetWorkingStorages() override { return nullptr; }
  IStorages* GetArchiveStorages() override { return nullptr; }
  RefPtr<IStorages> GetStoragesByNames(const std::vector<std::string>&) override { return nullptr; }
  RefPtr<IStorage> GetStorageByName(const std::string&) override { return nullptr; }
  // Document drives this answer, IsDocumentClass and the 0x200 flag together, so the three cannot
  // disagree.
  bool HasFiles() override { return Document; }
  bool IsDocumentClass() override { return Document; }
  bool HasSecurity() override { return false; }
  bool HasRecordIntegrity() override { return false; }
  bool HasFileIntegrity() override { return false; }
  bool IsMemoryClass() override { return false; }
  bool IsCustomClass() override { return false; }
  bool IsLoggingChanges() override { return false; }
  bool IsMonitoredUserAccess() override { return Monitored; }
  bool DontCheckSQL() override { return false; }
  bool HasDetails() override { return false; }
  bool IsFilesCompressed() override { return false; }
  bool IsFilesEncrypted() override { return false; }
  // The prefix decides, with case respected: "SYS$X" is a system class, "sys$X" and "X_SYS$" are
  // not.
  bool IsSystemClass() override { return GetName().starts_with("SYS$") || GetName().starts_with("LOG$"); }
  void Save() override {}
  // Refuses the rights listed in Denied with an EArgumentException naming the right.
  bool CheckRightSilent(const std::string& right, bool) override { return Denied.count(right) == 0; }
  // Unlike CheckRightSilent, which answers false, a denied right raises here, so a normal return
  // is always true. The second argument has no effect in either method.
  bool CheckRight(const std::string& right, bool) override {
    if (Denied.count(right)) throw EArgumentException("You do not have '" + right + "' right granted on " + GetName());
    return true;
  }
  // Tries the names between the commas in turn and stops at the first one not denied. With Denied
  // holding "Edit", the list "Edit,View" fails on characters 0 to 3, then succeeds on "View" from
  // position 5. Blanks are not trimmed, so " View" is a different name from "View".
  bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) override {
    // The comparison includes the end of the text, so an empty list still gets one pass with an
    // empty name, and so does the part after a trailing comma.
    for (size_t start = 0; start <= rights.size();) {
      // For the last name find answers npos, which min cuts down to the length; the next start
      // then lies past the end and finishes the loop.
      const size_t end = std::min(rights.find(',', start), rights.size());
      if (CheckRightSilent(rights.substr(start, end - start), ignoreUnknownRights)) return true;
      start = end + 1;
    }
    // Reached only when every name in the list is denied.
    throw EArgumentException("You do not have any of '" + rights + "' rights granted on " + GetName());
  }
  // Made on first use from the class.
  RefPtr<TRightInfos> AvailableRights() override {
    // Later calls share this one object, and Init runs only for the first.
    if (!fRights) {
      fRights = New<TRightInfos>();
      fRights->Init(this);
    }
    return fRights;
  }
  std::string EditorApp() override { return fDefinition.GetEditorApp(); }
  // The effective application is the class's own; the base class is not consulted, even when the
  // own one is empty.
  std::string EffectiveEditorApp() override { return EditorApp(); }
  std::string SearchApp() override { return fDefinition.GetSearchApp(); }
  std::string EffectiveSearchApp() override { return SearchApp(); }

  bool Document = false;
  bool Monitored = false;
  std::string ID = std::string(32, '0');
  // Right names refused to the caller, matched exactly. While the set is empty, every right is
  // granted, including names the class does not know.
  std::set<std::string> Denied;

private:
  std::string fLabel;
  RefPtr<IDataClass> fBase;
  TClassDefinition fDefinition;
  // Counted by hand, unlike the RefPtr members, hence the explicit release in the destructor.
  TClassFields* fNormalized = nullptr;
  RefPtr<TRightInfos> fRights;
};

// A user or group whose name, ID, groups and administrator flag can be set by the test; the other
// setters drop their value and the matching getters keep a fixed answer.
class TFakeGrantee : public TInterfacedObject, public virtual IGrantee {
public:
  TFakeGrantee(std::string name, std::set<std::string> groups = {}, bool administrator = false)
      : Groups(std::move(groups)), fName(std::move(name)), fAdministrator(administrator) {}
  std::string GetName() override { return fName; }
  std::string GetID() override { return ID; }
  bool IsAdministrator() override { return fAdministrator; }
  // Not part of the overridden view: it lets a test change the flag after construction.
  void SetAdministrator(bool value) { fAdministrator = value; }
  // The rest of the grantee view, unused by the class model.
  void SetName(const std::string& value) override { fName = value; }
  // The label mirrors the name, so SetName changes both and SetLabel neither.
  std::string GetLabel() override { return fName; }
  void SetLabel(const std::string&) override {}
  std::string GetDistinguishedName() override { return {}; }
  void SetDistinguishedName(const std::string&) override {}
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  std::string GetDescription() override { return {}; }
  void SetDescription(const std::string&) override {}
  int16_t GetGranteeType() override { return 1; }
  void SetGranteeType(int16_t) override {}
  std::string GetEmail() override { return {}; }
  void SetEmail(const std::string&) override {}
  // Looks only in Groups, by exact name. The administrator flag does not count as membership, so a
  // test that needs both sets both.
  bool IsMemberOf(const std::string& groupName) override { return Groups.count(groupName) > 0; }
  bool IsDeveloper() override { return false; }

  std::set<std::string> Groups;
  // Each new grantee starts with the same ID; tests that tell users apart by ID must assign one,
  // as NewDocumentSession does.
  std::string ID = std::string(32, '0');

private:
  std::string fName;
  bool fAdministrator;
};

// A dependency that tests only read: its setters and Save do nothing.
class TReadOnlyDependency : public TInterfacedObject, public virtual IDataClassDependency {
public:
  // With the setters and Save settled here, a derived class in a test has only the reading side
  // left to supply.
  void SetJSName(const std::string&) override {}
  void SetType(TDataClassTypes::DependencyType) override {}
  void SetLabel(const std::string&) override {}
  void SetSrcField(const std::string&) override {}
  void SetRefDataClass(const std::string&) override {}
  void SetRefField(const std::string&) override {}
  void SetPosition(int32_t) override {}
  void Save() override {}
};

}  // namespace velmoran::test
