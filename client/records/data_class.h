// TDataClass: a server data class as its records see it: the name, label and script name,
// the flags word, the definition with its fields, the normalized fields every record of
// the class holds one value for, and the index of each system field among them.
//
// This is the part of the data class that records need; the class as a record of
// "SYS$CLASS" (its own fields, script hooks, storages, dependencies, definition cache)
// grows on top of it.
//
// Built by its owner: set the flags and the definition's fields, then hand it to records.
// The normalized fields and the system field indices are made on first use and kept; in
// them the server's own columns are system fields, and of those only ID and RHASH are
// value fields (ACSUSR, ACSDAT and ACSSTAT are access fields as well);
// changing the fields afterwards is not supported.
//
// Not synchronised: one thread at a time (the counted field list is shared with records).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/interfaced_object.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/model/class_definition.h"
#include "common/model/data_class_interface.h"
#include "common/model/rights.h"

namespace velmoran {

// The bits of the flags word.
enum TDataClassFlag : uint8_t {
  dcfDocument = 9,          // records carry files and versions
  dcfSecurity = 10,         // records carry their own ACL
  dcfRecordIntegrity = 11,  // records carry a hash of their values (RHASH)
  dcfMonitoredAccess = 12,  // the logged user's access to records is recorded
  dcfCustom = 13,           // records are written by the class's own SQL statements
  dcfMemory = 14,           // records live on the client only
  dcfDetails = 15,          // other classes depend on it as details
  dcfFilesCompressed = 16,  // document files are stored compressed
  dcfFilesEncrypted = 17,   // document files are stored encrypted
  dcfFileIntegrity = 18,    // document files carry a content hash
  dcfLogChanges = 19,       // changes are written to a change log
  dcfDontCheckSQL = 21,     // the class's SQL is not checked
};

constexpr uint32_t DataClassFlag(TDataClassFlag bit) noexcept { return uint32_t{1} << bit; }

// The system fields whose index the class keeps.
enum class TSystemField : uint8_t {
  ID, CLS, STATUS, CUSR, OUSR, MUSR, CDAT, MDAT, RHASH, ACSDAT, ACSSTAT,
  VER, VERC, VERD, WVER, WVERC, WVERD, MAJOR, MINOR,
  Count_
};

// The field name of a system field ("ID", "CLS", ...).
const char* SystemFieldName(TSystemField field) noexcept;

class TDataClass : public TInterfacedObject, public virtual IDataClass {
public:
  TDataClass(const std::string& name, uint32_t flags, const std::string& label = {});
  ~TDataClass() override;

  // --- IDataClass
  int32_t GetIndex() override { return -1; }
  std::string GetID() override { return fID; }
  std::string GetName() override { return fDefinition->GetName(); }
  // The script name: the definition's, else the class name.
  std::string GetJSName() override;
  std::string GetLabel() override { return fLabel; }
  std::string GetDescription() override { return {}; }
  std::string GetCategory() override { return fDefinition->GetCategory(); }
  std::string GetIconName() override { return {}; }
  std::string GetBaseClassName() override { return {}; }
  RefPtr<IDataClass> GetBaseClass() override { return RefPtr<IDataClass>(); }
  RefPtr<IDataClass> GetRootClass() override { return RefPtr<IDataClass>(this); }
  RefPtr<IDataClass> GetLogClass() override { return RefPtr<IDataClass>(); }
  int32_t GetFlags() override { return static_cast<int32_t>(fFlags); }
  TClassDefinition* GetDefinition() override { return fDefinition.get(); }
  std::string GetAttributesLayoutCode() override { return {}; }
  std::string GetScript() override { return {}; }
  TClassFields* GetFields() override { return fDefinition->Fields(); }
  TClassFields* GetNormalizedFields() override;
  RefPtr<IDataClassDependencies> GetClassesDependOnMe() override { return New<TNoDataClassDependencies>(); }
  RefPtr<IDataClassDependencies> GetIDependOnClasses() override { return New<TNoDataClassDependencies>(); }
  bool HasFiles() override { return HasFlag(dcfDocument); }
  bool IsDocumentClass() override { return HasFlag(dcfDocument); }
  bool HasSecurity() override { return HasFlag(dcfSecurity); }
  bool HasRecordIntegrity() override { return HasFlag(dcfRecordIntegrity); }
  bool HasFileIntegrity() override { return HasFlag(dcfFileIntegrity); }
  bool IsMemoryClass() override { return HasFlag(dcfMemory); }
  bool IsCustomClass() override { return HasFlag(dcfCustom); }
  bool IsLoggingChanges() override { return HasFlag(dcfLogChanges); }
  bool IsMonitoredUserAccess() override { return HasFlag(dcfMonitoredAccess); }
  bool DontCheckSQL() override { return HasFlag(dcfDontCheckSQL); }
  bool HasDetails() override { return HasFlag(dcfDetails); }
  bool IsFilesCompressed() override { return HasFlag(dcfFilesCompressed); }
  bool IsFilesEncrypted() override { return HasFlag(dcfFilesEncrypted); }
  bool IsSystemClass() override;
  // The class itself is not saved nor checked here: records check their rights through the
  // security of the class and of the record.
  void Save() override {}
  bool CheckRightSilent(const std::string&, bool) override { return true; }
  bool CheckRight(const std::string&, bool) override { return true; }
  bool CheckAnyRight(const std::string&, bool) override { return true; }
  // The rights its records offer (made on first use from the class).
  TRightInfos* AvailableRights() override;
  std::string EditorApp() override { return fDefinition->GetEditorApp(); }
  std::string EffectiveEditorApp() override { return EditorApp(); }
  std::string SearchApp() override { return fDefinition->GetSearchApp(); }
  std::string EffectiveSearchApp() override { return SearchApp(); }

  // --- Flags
  uint32_t Flags() const noexcept { return fFlags; }
  bool HasFlag(TDataClassFlag bit) const noexcept { return (fFlags & DataClassFlag(bit)) != 0; }

  // --- Identity
  void SetID(const std::string& id) { fID = id; }

  // The index of a system field among the normalized fields; -1 when the class lacks it.
  // RHASH is -1 unless the class keeps record integrity, whether or not the field exists.
  int32_t FieldIndex(TSystemField field);

  // The security of the class itself (as a record of the class of classes); null while
  // the class has none.
  TSecurity* Security() { return fSecurity; }
  void SetSecurity(TSecurity* security) { fSecurity = security; }  // not owned

private:
  void MakeIndices();

  std::string fID = std::string(32, '0');
  std::string fLabel;
  uint32_t fFlags;
  std::unique_ptr<TClassDefinition> fDefinition;
  TClassFields* fNormalized = nullptr;  // one reference held
  std::array<int32_t, static_cast<size_t>(TSystemField::Count_)> fIndices{};
  RefPtr<TRightInfos> fRights;
  TSecurity* fSecurity = nullptr;  // not owned
};

}  // namespace velmoran
