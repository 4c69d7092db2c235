// TDataClass: a data class of the server, which is itself a record of the class of classes
// ("SYS$CLASS"). As a record it holds NAME, LABEL, FLAGS and the other class values, read
// and written through the field positions of ITS data class; as the description of its own
// records it holds the definition, the normalized fields and the positions of the system
// fields in them, which every record and list of the class reads.
//
//   The ordinary constructor makes a class record of a class of classes; its FLAGS start
//   with bits 10, 11 and 19 added (0x80C00 for a fresh record).
//   The class of classes is built from the definition file "$class.def" next to the
//   program (CreateChickenEggDataClass) and is its own data class; the bootstrap grantee
//   and localization classes are ordinary class records built from "$grantee.def" and
//   "$local.def". A builder raises when its file lacks a field it writes, naming both.
//   Saving sends "/dataclass/add" or "/dataclass/edit" with the definition, the layout
//   code and the script; a custom class (bit 13) loses bits 10 and 12 as it is sent, after
//   the record's save has taken its values, which go to the server as they were. A saved class joins the
//   session's and the logged user's class lists unless it stands in them already; a
//   deleted one leaves them.
//   A stored class whose ID begins with 26 zeros is needed by the system: it cannot be
//   renamed nor deleted.
//
// The definition, the layout code and the script are kept by the definition cache
// (data_class_cache.cpp), which the class's cache folder holds; the labels of the
// definition's fields are translated by the class's localisation once the files are
// written. The storages (data_class_storages.cpp), the icon and the OCR templates
// (data_class_objects.cpp) and the dependency lists are made on first use and kept.
//
// Ownership: counted, like every record. The class owns its definition and holds one
// reference on its normalized fields, right infos, localisation, icon, storage lists, OCR
// templates and cached base and log classes. The class of classes holds no reference on
// itself.
//
// Threads: one thread at a time, except what several threads reach on a shared class: the
// script class objects, under fScriptClassObjectsLock (an object may go on a thread of the
// task pool), the storage lists, made on first use under fStoragesLock (query starts and
// schema reads on pool threads), and the right infos (AvailableRights, made on first use and
// dropped by ResetSecurity), under fRightInfosLock (the asynchronous selects make temporary
// classes on several pool threads, each checking its rights on the shared class of classes);
// a caller holds the infos it reads counted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/binding/engine/v8_engine.h"
#include "client/records/classes/data_class_dependencies.h"
#include "client/records/core/data_class_flags.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/storages/data_class_storages.h"
#include "client/records/core/data_record.h"
#include "common/model/icon_interface.h"
#include "client/records/contracts/object_localization.h"
#include "common/model/class_definition.h"
#include "common/model/data_class_interface.h"
#include "common/model/rights.h"
#include "platform/mutex.h"

namespace velmoran {

class TDataClasses;

class TDataClassDependencys;
class TOCRTemplates;
class IQuery;

class TDataClass : public TDataRecord, public virtual IDataClass {
public:
  // The ordinary constructor: a record of classOfClasses (the class of classes).
  TDataClass(TRecordSession* session, IDataClass* classOfClasses, IRecordList* records);
  ~TDataClass() override;

  // --- Bootstrap classes (from the definition files next to the program)
  // The class of classes "SYS$CLASS" from "$class.def": its own data class, stored.
  static RefPtr<TDataClass> CreateChickenEggDataClass(TRecordSession* session);
  // A new grantee class from "$grantee.def" and a new localization class from
  // "$local.def": records of the session's class of classes, ID "0...04", FLAGS 0, stored,
  // in no list.
  static RefPtr<TDataClass> CreateChickenEggGrantee(TRecordSession* session);
  static RefPtr<TDataClass> CreateChickenEggLocalization(TRecordSession* session);
  // The folder of the session's definition files, ending with "/": the program's files
  // folder (ProgramFilesDir, common/services/program_files.h) unless the session was made
  // with another (TRecordSessionOptions).
  static std::string DefinitionsDir(const TRecordSession* session);
  bool IsChickenEggClass() const noexcept { return fChickenEggClass; }
  // True with the class in dataClass when the value holds a data class (as an interface,
  // or as the object); dataClass is null otherwise.
  static bool IsDataClassObject(const Variant& v, RefPtr<IDataClass>& dataClass);
  static bool IsDataClassObject(const Variant& v, TDataClass*& dataClass);

  // --- IDataClass
  int32_t GetIndex() override { return GetRecordIndex(); }
  std::string GetID() override { return ID(); }
  std::string GetName() override { return ClassText(TSystemField::NAME); }
  std::string GetJSName() override { return ClassText(TSystemField::JSNAME); }
  std::string GetLabel() override { return ClassText(TSystemField::LABEL); }
  std::string GetDescription() override { return ClassText(TSystemField::DESCRIPTION); }
  std::string GetCategory() override { return ClassText(TSystemField::CAT); }
  std::string GetIconName() override { return ClassText(TSystemField::ICON); }
  std::string GetBase() { return ClassText(TSystemField::BASE); }
  std::string GetBaseClassName() override { return GetBase(); }
  // Through the session's class list by BASE; cached once found.
  RefPtr<IDataClass> GetBaseClass() override;
  RefPtr<IDataClass> GetRootClass() override;
  // With bit 19: the definition's log class when the session's list has it, else
  // "LOG$DEFAULT"; cached. Without bit 19 and nothing cached: null.
  RefPtr<IDataClass> GetLogClass() override;
  int32_t GetFlags() override;
  // Made on first use (data_class_cache.cpp).
  TClassDefinition* GetDefinition() override;
  std::string GetAttributesLayoutCode() override;
  std::string GetScript() override;
  TClassFields* GetFields() override { return GetDefinition()->Fields(); }
  // Made on first use and kept; the field positions are resolved with them.
  TClassFields* GetNormalizedFields() override;
  RefPtr<IDataClassDependencies> GetClassesDependOnMe() override;
  RefPtr<IDataClassDependencies> GetIDependOnClasses() override;
  // Drops the default-value records that the lookup definitions of the class's fields
  // cache (they hold their own classes); the session does so at logout.
  void ReleaseLookupDefaults();
  bool HasFiles() override { return HasFlag(dcfDocument); }
  bool IsDocumentClass() override { return HasFlag(dcfDocument); }
  bool IsDataClass() { return !HasFlag(dcfDocument); }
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
  bool UseRecycleBin() { return HasFlag(dcfUseRecycleBin); }
  // NAME begins with "SYS$" or "LOG$" (with case).
  bool IsSystemClass() override;
  void Save() override;
  bool CheckRightSilent(const std::string& right, bool ignoreUnknownRights) override {
    return TDataRecord::CheckRightSilent(right, ignoreUnknownRights);
  }
  bool CheckRight(const std::string& right, bool ignoreUnknownRights) override {
    return TDataRecord::CheckRight(right, ignoreUnknownRights);
  }
  bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) override {
    return TDataRecord::CheckAnyRight(rights, ignoreUnknownRights);
  }
  using TDataRecord::CheckAnyRight;
  // The definition's rights when it lists one; otherwise made once from the class and kept
  // until ResetSecurity.
  RefPtr<TRightInfos> AvailableRights() override;
  std::string EditorApp() override { return GetDefinition()->GetEditorApp(); }
  std::string SearchApp() override { return GetDefinition()->GetSearchApp(); }
  // The application of the topmost class of the base chain, whose value replaces the
  // class's own also when that is set; "SYS$APP" on the way up answers its own.
  std::string EffectiveEditorApp() override;
  // The class's localisation table (the translations of the object of its NAME), kept once
  // found; null while the session reads none.
  // Answers the interface: the table class, TObjectLocalization, is one of the session's lists, a layer above records.
  virtual RefPtr<IObjectLocalization> Localization();
  // Points the lookup of each lookup field of the list at its class in the session's list
  // (null when the list has none) and, with a localisation, translates each field's label.
  // While the session reads translations, the fields of each lookup are translated in turn
  // by the lookup class's table and then by this class's; depth counts the nesting.
  // Takes the translations through their interface, for the same layer order.
  void InitLookupClassAndLocalize(TClassFields* fields, IObjectLocalization* localization, int32_t depth);
  std::string EffectiveSearchApp() override;

  // --- Class values
  bool HasFlag(TDataClassFlag bit) { return (static_cast<uint32_t>(GetFlags()) & DataClassFlag(bit)) != 0; }
  void SetFlags(int32_t value);
  // Raises for a stored system class (ID beginning with 26 zeros) given another name. With
  // the definition loaded, the definition takes the name too, and an empty JSNAME becomes
  // the name with its first character lower-cased.
  void SetName(const std::string& value);
  // With the definition loaded, the definition takes the script name too.
  void SetJSName(const std::string& value);
  // A changed label moves the class's cache folder to the new name.
  void SetLabel(const std::string& value);
  void SetDescription(const std::string& value);
  void SetCategory(const std::string& value);
  void SetIconName(const std::string& value);
  // A changed BASE forgets the cached base class.
  void SetBase(const std::string& value);
  // Caches the class and sets BASE to its name (null for none).
  void SetBaseClass(IDataClass* value);
  // Drops the normalized fields, copies the definition, then takes its non-empty
  // category, name and script name into CAT, NAME and JSNAME.
  void SetDefinition(TClassDefinition* source);
  bool IsDefinitionCreated() const noexcept { return fDefinition != nullptr; }

  // --- Fields of the class's records
  // The index of a kept field among the normalized fields; -1 when the class lacks it.
  // RHASH is -1 unless the class keeps record integrity, whether or not the field exists.
  int32_t FieldIndex(TSystemField field);
  // Drops the normalized fields; they are made again on next use.
  void ReloadNormalizedFields();

  // --- Definition cache (data_class_cache.cpp)
  std::string CacheDir() override;
  void SetAttributesLayoutCode(const std::string& value);
  void SetScript(const std::string& value);
  // Fetches the class's metadata from the server and takes the first item.
  void RetrieveClassMeta();
  // Takes the definition, layout code and script of the item and writes the cache.
  void LoadClassMeta(TClassMetadata* classMeta);
  // Writes the cache files of the class.
  void SaveClassMeta();
  // Drops the definition, the normalized fields and both texts, and reads them again.
  void ReloadDefinition();

  // --- Record operations
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "CLASS"; }
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;
  bool IsModified() const override;
  // Copies from another class record; any other record raises.
  void Assign(TRecord* source) override;
  void Copy(TRecord* source) override;
  void ServerRecordAdd(IParameters* attributes, ILogAttributes* changeLog) override;
  void ServerRecordEdit(IParameters* attributes, bool unlock, bool checkIn, ILogAttributes* changeLog) override;
  void ServerRecordDelete(ILogAttributes* changeLog) override;
  // The ACL evaluation of the class record, whose rights are those its records offer;
  // null unless the class of classes carries ACLs.
  TSecurity* Security() override;
  // The record's reset, then drops the right infos (made anew from the class on next use).
  void ResetSecurity() override;

  // The class's active attachments to working ('W') and archive ('A') storages, taken from
  // the session's attachments on first use and kept (data_class_storages.cpp).
  TDataClassStorages* GetWorkingStorages() override;
  TDataClassStorages* GetArchiveStorages() override;
  // The first working storage; null when there is none.
  RefPtr<IStorage> GetPrimaryStorage() override;
  // The working storage of the name, else the archive storage of the name; null for none.
  RefPtr<IStorage> GetStorageByName(const std::string& name) override;
  // A new list of the class's storages ('W') with the storage of each name found, in order.
  RefPtr<IStorages> GetStoragesByNames(const std::vector<std::string>& names) override;
  // The icon of ICON in the session's icons, else the icon "class"; kept once found, until
  // ICON changes. Null without icons.
  RefPtr<IIcon> GetIcon() override;
  // True with the field when the value holds a script field object (the field it shows);
  // field is left as it was otherwise (data_class_script_hooks.cpp).
  static bool IsDataClassFieldObject(const Variant& v, TClassField*& field);
  // Sends the class script alone ("/dataclass/savescript"); nothing for a class never
  // stored.
  void SaveScript();
  // The OCR templates of the class: made and opened on first use and kept, so that what
  // is added to them lives with the class (ocr_templates.cpp).
  RefPtr<TOCRTemplates> GetOCRTemplates();

  // --- Native classes of the class's records and record lists (data_record_class.h): plain
  // unless the session set others for a system class; null sets the plain class again.
  TDataRecordClass DataRecordClass() const noexcept { return fDataRecordClass; }
  TDataRecordsClass DataRecordsClass() const noexcept { return fDataRecordsClass; }
  void SetDataRecordClass(TDataRecordClass value) noexcept { fDataRecordClass = value ? value : &NewPlainDataRecord; }
  void SetDataRecordsClass(TDataRecordsClass value) noexcept {
    fDataRecordsClass = value ? value : &NewPlainDataRecords;
  }

  // --- Script hooks (data_class_script_hooks.cpp)
  // The class's script object: the latest script object of the class made without a
  // parent (the static data class of its generated record class, aliased or not) that
  // still lives. The script interface adds each such object when it makes it; an object is
  // forgotten when it goes (the one made before it is then the latest again), and all are
  // forgotten by UninitClass. Not counted (each object counts the class).
  void SetScriptClassObject(Tv8Object* object);
  void ForgetScriptClassObject(const Tv8Object* object) noexcept;
  Tv8Object* ScriptClassObject() const noexcept;
  // Forgets the script modules of the class ("class:<JSNAME>") and, with the flag, of every
  // class that depends on it (depth first, each once; the dependants first) in the
  // session's script context, so that the next import loads them anew. A script name that
  // is no identifier is skipped with a warning. Never raises: a failure is logged and ends
  // the unloading.
  void UnloadClass(bool unloadDependantClasses) noexcept;
  // Clears the cached translations and layout of the class's script object (when it has
  // one in the session's context) and lets the object go.
  void UninitClass();
  // The property "attributesLayout" of the class's script object; empty without one.
  // As the script gives it; typed: the free AttributesLayout of the attributes layer, which records may not include.
  Variant AttributesLayout();
  // Opens the search mask of the class: its static `search` called with the query (none
  // crosses as undefined); the chosen record goes to onSuccess (none when the search chose
  // none), an error to onError; returns at once. Raises for a script name that is no
  // identifier, and without a script context.
  void ShowSearchMask(IQuery* query, TSuccessCallback<RefPtr<TDataRecord>> onSuccess, TErrorCallback onError);
  // The class's values, flags and a copy of its definition in the form packages keep.
  std::unique_ptr<TDataClassPersistence> ExportMetadata();
  // Takes the values of the form (the category from its definition, "System" when empty),
  // the flags of its booleans (every other bit cleared) and a copy of its definition.
  void ImportMetadata(TDataClassPersistence* persistence);

private:
  // The bootstrap constructor of the class of classes: the definition loaded from the file in
  // the definitions folder, its fields normalized into a field list of fieldsClassName, its
  // own data class, stored with the given NAME, LABEL and ID.
  TDataClass(TRecordSession* session, const std::string& fileName, const std::string& fieldsClassName,
             const std::string& name, const std::string& label, const std::string& id);
  // The same over the definition already loaded from the file (the base record needs its
  // fields before any member exists).
  TDataClass(TRecordSession* session, std::unique_ptr<TClassDefinition> definition, const std::string& fileName,
             const std::string& fieldsClassName, const std::string& name, const std::string& label,
             const std::string& id);

  static RefPtr<TDataClass> CreateSecondaryClass(TRecordSession* session, const std::string& fileName);

  std::string ClassText(TSystemField field) const;
  // An ordinary field write of a class value.
  void SetClassValue(TSystemField field, const Variant& value);
  // Stored, with an ID that begins with 26 zeros.
  bool IsStoredSystemClass();
  // "/dataclass/add" or "/dataclass/edit" with the definition, layout code and script,
  // after the cache files were written.
  void SendClass(bool adding, IParameters* attributes, bool unlock, ILogAttributes* changeLog);
  // A custom class loses the bits of record ACLs and monitored access (kNotForCustomClasses).
  void DropCustomClassBits();
  // Stores a value into the field of that name as a builder does: silently, raising when
  // the definition file lacks the field.
  void SetBootstrapValue(const std::string& fileName, const char* field, const Variant& value);
  void InitFieldsAccessors();
  // Marks the system fields among the normalized fields (ID and RHASH keep their values).
  static void MarkSystemFields(TClassFields* fields);
  std::string EffectiveApp(std::string (IDataClass::*app)());
  // Assign's copy of the working and archive storages and the OCR templates: each list the
  // source has is copied into this class's own (made when missing); one it lacks goes.
  void AssignStoragesAndTemplates(TDataClass& source);
  // The session's class list and the logged user's, each when it exists.
  void JoinClassLists();
  void LeaveClassLists();

  RefPtr<IDataClass> fBaseClass;
  RefPtr<IDataClass> fLogClass;
  std::unique_ptr<TClassDefinition> fDefinition;
  std::string fAttributesLayoutCode;
  TClassFields* fNormalizedFields = nullptr;  // one reference held
  bool fChickenEggClass = false;
  std::string fScript;
  // Making them reads this class's label, name, flags and loaded definition only, never
  // another class's right infos: the lock does not nest.
  TMutex fRightInfosLock;
  RefPtr<TRightInfos> fRightInfos GUARDED_BY(fRightInfosLock);
  RefPtr<IObjectLocalization> fLocalization;
  RefPtr<IIcon> fIcon;
  RefPtr<TOCRTemplates> fOCRTemplates;
  std::array<int32_t, static_cast<size_t>(TSystemField::Count_)> fIndices;
  RefPtr<TDataClassStorages> ClassStorages(const TStorageType& type);
  // The storage lists, made on first use under the lock: query starts and schema reads reach
  // them on pool threads too. A list, once made, is read without it.
  mutable TMutex fStoragesLock;
  RefPtr<TDataClassStorages> fWorkingStorages GUARDED_BY(fStoragesLock);
  RefPtr<TDataClassStorages> fArchiveStorages GUARDED_BY(fStoragesLock);
  RefPtr<TDataClassDependencys> fIDependOnClasses;
  RefPtr<TDataClassDependencys> fClassesDependOnMe;
  // Not counted, oldest first; see SetScriptClassObject. Guarded by the lock: an object may
  // go on a thread of the task pool.
  mutable TMutex fScriptClassObjectsLock;
  std::vector<Tv8Object*> fScriptClassObjects GUARDED_BY(fScriptClassObjectsLock);
  RefPtr<TDataClassDependencys>& DependencyList(TDataClassTypes::DependencyRelation relation);
  TDataRecordClass fDataRecordClass = &NewPlainDataRecord;
  TDataRecordsClass fDataRecordsClass = &NewPlainDataRecords;
};

}  // namespace velmoran
