// TClassDefinition: the definition of one data class as the client and the server
// exchange it - name, category, script name, fields, indices, the SQL of a query class,
// the rights tables, the access-monitoring period and three related names. It travels as
// XML: written with {soIgnoreDefaults, soIgnoreEmptyValues, soXML} (22), read from text
// with the same set and from files and streams with {soXML} (16).
//
// TDataClassPersistence wraps a definition with the data class's header values and flags
// for export and import; TClassMetadatas is the list of class metadata the server sends.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/types.h"
#include "common/containers/object_list.h"
#include "common/containers/string_list.h"
#include "common/model/class_fields.h"
#include "common/model/class_indices.h"
#include "common/model/rights.h"
#include "common/serialization/orv_persistent.h"

namespace velmoran {

inline constexpr TSerializationOptions ClassDefinitionWriteOptions = soIgnoreDefaults | soIgnoreEmptyValues | soXML;
inline constexpr TSerializationOptions ClassDefinitionReadOptions = soXML;

// The SQL of a class that is defined by a query.
class TClassDefinitionSQLs : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassDefinitionSQLs(TObject* owner = nullptr);
  ~TClassDefinitionSQLs() override;

  void Assign(TPersistent* source) override;
  void Clear();
  const std::string& GetSelect() const { return fSelect; }
  void SetSelect(const std::string& value) { fSelect = value; }
  TStringList* GetInsert() const { return fInsert.get(); }
  TStringList* GetUpdate() const { return fUpdate.get(); }
  TStringList* GetDelete() const { return fDelete.get(); }
  void SetInsert(TStrings* value) { fInsert->Assign(value); }
  void SetUpdate(TStrings* value) { fUpdate->Assign(value); }
  void SetDelete(TStrings* value) { fDelete->Assign(value); }

private:
  std::string fSelect;
  std::unique_ptr<TStringList> fInsert;
  std::unique_ptr<TStringList> fUpdate;
  std::unique_ptr<TStringList> fDelete;
};

// One dependency of a class on another.
struct TDataClassDependence {
  TDataClassTypes::DependencyType Type = TDataClassTypes::DependencyType::LookupDependency;
  std::string SrcField;
  std::string RefClass;
  std::string RefField;
};

class TClassDefinition : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassDefinition(TObject* owner = nullptr);
  ~TClassDefinition() override;

  // Copies everything (the name without renaming the indices); other sources are ignored.
  void Assign(TPersistent* source) override;
  // Empties name and category, the period and the SQL; the rest stays.
  void Clear();

  const std::string& GetName() const { return fName; }
  // A changed name renames the indices named after the class unless a load is under way:
  // "IX_<old class>_" ("SYS$" left out of the old name, letter case aside) becomes
  // "IX_<new class>_" (the new name as it is). Then it becomes the data class of the fields.
  void SetName(const std::string& value);
  const std::string& GetCategory() const { return fCategory; }
  void SetCategory(const std::string& value) { fCategory = value; }
  const std::string& GetJavaScriptName() const { return fJavaScriptName; }
  void SetJavaScriptName(const std::string& value) { fJavaScriptName = value; }
  int32_t GetAccessMonitoringPeriod() const { return fAccessMonitoringPeriod; }
  void SetAccessMonitoringPeriod(int32_t value) { fAccessMonitoringPeriod = value; }
  const std::string& GetSearchApp() const { return fSearchApp; }
  void SetSearchApp(const std::string& value) { fSearchApp = value; }
  const std::string& GetEditorApp() const { return fEditorApp; }
  void SetEditorApp(const std::string& value) { fEditorApp = value; }
  const std::string& GetLogClass() const { return fLogClass; }
  void SetLogClass(const std::string& value) { fLogClass = value; }
  bool IsModified() const { return fIsModified; }
  void SetIsModified(bool value) { fIsModified = value; }

  TClassFields* Fields() const { return fFields.get(); }
  TClassIndices* Indices() const { return fIndices.get(); }
  TClassDefinitionSQLs* SQL() const { return fSQL.get(); }
  TRightInfos* Rights() const { return fRights.get(); }
  TRightInfos* RightsAdditional() const { return fRightsAdditional.get(); }

  // One entry per lookup field, in field order.
  std::vector<TDataClassDependence> Dependences() const;

  // With the option sets of the header comment.
  void LoadFromFile(const std::string& fileName) { TOrvPersistent::LoadFromFile(fileName, ClassDefinitionReadOptions); }
  void LoadFromStream(TStream& stream) { TOrvPersistent::LoadFromStream(stream, ClassDefinitionReadOptions); }
  void SaveToFile(const std::string& fileName) { TOrvPersistent::SaveToFile(fileName, ClassDefinitionWriteOptions); }
  void SaveToStream(TStream& stream) { TOrvPersistent::SaveToStream(stream, ClassDefinitionWriteOptions); }
  void FromString(std::string_view text) { TOrvPersistent::FromString(text, ClassDefinitionWriteOptions); }
  std::string ToString() { return TOrvPersistent::ToString(ClassDefinitionWriteOptions); }
  using TOrvPersistent::FromString;
  using TOrvPersistent::LoadFromFile;
  using TOrvPersistent::LoadFromStream;
  using TOrvPersistent::SaveToFile;
  using TOrvPersistent::SaveToStream;
  using TOrvPersistent::ToString;

private:
  std::string fCategory;
  std::string fName;
  std::unique_ptr<TClassFields> fFields;
  std::unique_ptr<TClassIndices> fIndices;
  int32_t fAccessMonitoringPeriod = 0;
  std::string fJavaScriptName;
  std::unique_ptr<TClassDefinitionSQLs> fSQL;
  RefPtr<TRightInfos> fRights;
  RefPtr<TRightInfos> fRightsAdditional;
  std::string fSearchApp;
  std::string fEditorApp;
  std::string fLogClass;
  bool fIsModified = false;
};

// The exported form of a data class. Read with {soPreferText, soXML} (17), written with
// {soPreferText, soIgnoreDefaults, soIgnoreEmptyValues, soXML} (23). A new object has
// every flag false, isValid included; a read gives an absent isValid the value true.
class TDataClassPersistence : public TObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TDataClassPersistence();
  ~TDataClassPersistence() override;

  void FromString(std::string_view text);
  std::string ToString();
  TClassDefinition* Definition() const { return fDefinition.get(); }

  std::string fBase, fName, fJSName, fLabel, fDescription, fCategory, fIcon;
  bool fHasFiles = false, fIsDontCheckSQL = false, fIsUseRecycleBin = false, fIsMemoryClass = false,
       fIsCustomClass = false, fHasSecurity = false, fIsCompressFiles = false, fIsValid = false,
       fIsForDeletition = false, fIsMonitorUserAccess = false, fIsLogChanges = false, fHasDetails = false,
       fHasRecordIntegrity = false, fHasFileIntegrity = false, fIsEncryptFiles = false;

private:
  std::unique_ptr<TClassDefinition> fDefinition;
};

// One entry of the class metadata the server sends.
class TClassMetadata : public TObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  std::string _id;          // the data class record's ID
  std::string _definition;  // the class definition as XML text
  std::string _layout;      // the attributes layout code
  std::string _script;      // the class's script
};

class IClassMetadatas : public virtual IBaseInterface {
public:
  virtual TClassMetadata* Add() = 0;
  virtual TClassMetadata* Get(int32_t index) = 0;
  virtual void Delete(int32_t index) = 0;
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  // Empties the list, then reads JSON (options 33).
  virtual void FromString(std::string_view text) = 0;
  // JSON with options 39 (a bare array).
  virtual std::string ToString() = 0;
};

class TClassMetadatas : public TInterfacedObject, public virtual IListSerialization, public virtual IClassMetadatas {
public:
  TClassMetadata* Add() override { return fList.AddSelf(new TClassMetadata()); }  // the owning list frees it
  TClassMetadata* Get(int32_t index) override { return fList.Get(index); }
  void Delete(int32_t index) override { fList.Delete(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  void FromString(std::string_view text) override;
  std::string ToString() override;

  // IListSerialization (a simple list)
  TObject* _Add() override { return Add(); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TObjectList<TClassMetadata> fList;
};

}  // namespace velmoran
