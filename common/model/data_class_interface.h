// What the class model asks of the data classes, grantees and records of the data class
// layer, which implements these interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/model/data_class_dependency_interface.h"
#include "common/model/icon_interface.h"

namespace velmoran {

class TClassDefinition;
class TClassFields;
class TRightInfos;
// The storages of the query layer above (common/query/storage_interface.h); callers of the
// storage operations include that header.
class IStorage;
class IStorages;

// {E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}
inline constexpr const char* IID_IDataClass = "{E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}";

// A data class of the server.
class IDataClass : public virtual IBaseInterface {
public:
  // The position of the class in its list; -1 when it stands in none.
  virtual int32_t GetIndex() = 0;
  // The id of the class's own record (of the class "SYS$CLASS").
  virtual std::string GetID() = 0;
  // The class name, also its table name.
  virtual std::string GetName() = 0;
  // The name under which scripts know the class.
  virtual std::string GetJSName() = 0;
  // The display label.
  virtual std::string GetLabel() = 0;
  virtual std::string GetDescription() = 0;
  virtual std::string GetCategory() = 0;
  virtual std::string GetIconName() = 0;
  // The class's icon among the session's icons; null when the session has none.
  virtual RefPtr<IIcon> GetIcon() = 0;
  // The name of the base class; empty for a root class.
  virtual std::string GetBaseClassName() = 0;
  // The base class; null for a root class.
  virtual RefPtr<IDataClass> GetBaseClass() = 0;
  // The topmost class of the base chain (the class itself for a root class).
  virtual RefPtr<IDataClass> GetRootClass() = 0;
  // The class its changes are logged to; null when it does not log changes.
  virtual RefPtr<IDataClass> GetLogClass() = 0;
  // The flags word (bits below).
  virtual int32_t GetFlags() = 0;
  // The class's definition with its own fields and indices; owned by the class.
  virtual TClassDefinition* GetDefinition() = 0;
  // The layout script text and the class script text.
  virtual std::string GetAttributesLayoutCode() = 0;
  virtual std::string GetScript() = 0;
  // The definition's own fields; owned by the definition.
  virtual TClassFields* GetFields() = 0;
  // The normalized fields, made once by CreateNormalizedFields and kept by the class.
  virtual TClassFields* GetNormalizedFields() = 0;
  // The classes that refer to this class, and the classes this class refers to; never null.
  virtual RefPtr<IDataClassDependencies> GetClassesDependOnMe() = 0;
  virtual RefPtr<IDataClassDependencies> GetIDependOnClasses() = 0;
  // The first working storage; null when there is none.
  virtual RefPtr<IStorage> GetPrimaryStorage() = 0;
  // The class's active attachments to working and to archive storages; kept by the class.
  virtual IStorages* GetWorkingStorages() = 0;
  virtual IStorages* GetArchiveStorages() = 0;
  // A new list of the class's storages of those names, in that order (names not found are
  // skipped), and the working storage of a name, else the archive storage; null for none.
  virtual RefPtr<IStorages> GetStoragesByNames(const std::vector<std::string>& names) = 0;
  virtual RefPtr<IStorage> GetStorageByName(const std::string& name) = 0;
  // The bits of the flags word: records carry files and versions (bit 9; HasFiles and
  // IsDocumentClass), carry their own ACL (bit 10), carry a hash of their values (bit 11),
  // user access is recorded (bit 12), custom class (bit 13), memory class (bit 14), other
  // classes are its details (bit 15), files compressed (bit 16), files encrypted (bit 17),
  // files carry a content hash (bit 18), changes are logged (bit 19), SQL not checked
  // (bit 21).
  virtual bool HasFiles() = 0;
  virtual bool IsDocumentClass() = 0;
  virtual bool HasSecurity() = 0;
  virtual bool HasRecordIntegrity() = 0;
  virtual bool HasFileIntegrity() = 0;
  virtual bool IsMemoryClass() = 0;
  virtual bool IsCustomClass() = 0;
  virtual bool IsLoggingChanges() = 0;
  virtual bool IsMonitoredUserAccess() = 0;
  virtual bool DontCheckSQL() = 0;
  virtual bool HasDetails() = 0;
  virtual bool IsFilesCompressed() = 0;
  virtual bool IsFilesEncrypted() = 0;
  // The name begins with "SYS$" or "LOG$" (with case).
  virtual bool IsSystemClass() = 0;
  // Saves the class on the server.
  virtual void Save() = 0;
  // The rights checks of the class as a record of "SYS$CLASS": CheckRight raises the
  // access-denied error when the logged user does not hold the right on the class (and,
  // unless ignoreUnknownRights, when the class does not define the right); CheckRightSilent
  // answers false instead; CheckAnyRight takes codes separated by commas and passes when
  // one is held.
  virtual bool CheckRightSilent(const std::string& right, bool ignoreUnknownRights) = 0;
  virtual bool CheckRight(const std::string& right, bool ignoreUnknownRights) = 0;
  virtual bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) = 0;
  // The rights the records of the class offer, counted: a class may drop its table (and make
  // it anew) while a caller still reads it.
  virtual RefPtr<TRightInfos> AvailableRights() = 0;
  // The definition's editor and search application names; the effective ones are those of
  // the topmost class of the base chain (or of "SYS$APP" on the way up), also over the
  // class's own.
  virtual std::string EditorApp() = 0;
  virtual std::string EffectiveEditorApp() = 0;
  virtual std::string SearchApp() = 0;
  virtual std::string EffectiveSearchApp() = 0;
};

// A user or group of the server.
// {3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADD}
inline constexpr const char* IID_IGrantee = "{3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADD}";

class IGrantee : public virtual IBaseInterface {
public:
  virtual std::string GetID() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual std::string GetLabel() = 0;
  virtual void SetLabel(const std::string& value) = 0;
  virtual std::string GetDistinguishedName() = 0;
  virtual void SetDistinguishedName(const std::string& value) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual std::string GetDescription() = 0;
  virtual void SetDescription(const std::string& value) = 0;
  virtual int16_t GetGranteeType() = 0;
  virtual void SetGranteeType(int16_t value) = 0;
  virtual std::string GetEmail() = 0;
  virtual void SetEmail(const std::string& value) = 0;
  virtual bool IsMemberOf(const std::string& groupName) = 0;
  virtual bool IsAdministrator() = 0;
  virtual bool IsDeveloper() = 0;
};

}  // namespace velmoran
