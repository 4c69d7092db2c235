// TDataClassDependencys and TDataClassDependency: the dependencies of one data class in one
// direction, as the server keeps them (rows of "SYS$DEPENDENCY": CLASS_NAME, FIELD_NAME,
// REF_CLASS_NAME, REF_FIELD_NAME, REF_TYPE, JS, LABEL, POS), each row seen from the owning
// class. A data class makes one list per direction on first use and opens it at once; the
// list of classes that depend on a class drives its records' detail relations.
//
// Rows are read from the server and edited there one by one: saving a stored row sends
// "/dataclass/dependency/edit" with the relation of its list; a row added on the client is
// refused (the server makes dependencies), and so is an empty reference type.
//
// The field definitions of "SYS$DEPENDENCY" are read from "dependencys.fields" beside the
// program and shared by every list.
//
// Ownership: counted. The list does not count its data class; a row does not count the
// other class it resolved (the session's class list holds the classes).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "client/records/contracts/record_session.h"
#include "common/base/types.h"
#include "common/model/data_class_dependency_interface.h"
#include "common/model/data_class_interface.h"
#include "common/model/records.h"

namespace velmoran {

class TDataClass;
class TDataClassDependencys;

class TDataClassDependency : public TRecord, public virtual IDataClassDependency {
public:
  TDataClassDependency(TRecordSession* session, TClassFields* fields, TDataClassTypes::DependencyRelation relation,
                       TDataClassDependencys* list);

  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "DEPENDENCY"; }
  std::string KeyField() const override { return "CLASS_NAME"; }
  // Puts the row into edit when it is not, then the base save (BeforeSave sends it).
  void Save() override;
  void BeforeSave(bool& allowSave) override;

  std::string GetJSName() override { return Text("JS"); }
  void SetJSName(const std::string& value) override { SetValueByName("JS", Variant(value)); }
  std::string GetName() override { return GetRefDataClass() + "-" + GetRefField(); }
  std::string GetLabel() override { return Text("LABEL"); }
  void SetLabel(const std::string& value) override { SetValueByName("LABEL", Variant(value)); }
  int32_t GetPosition() override;
  void SetPosition(int32_t value) override { SetValueByName("POS", Variant(value)); }
  std::string GetSrcDataClass() override { return Text("CLASS_NAME"); }
  std::string GetSrcField() override { return Text("FIELD_NAME"); }
  void SetSrcField(const std::string& value) override { SetValueByName("FIELD_NAME", Variant(value)); }
  std::string GetRefDataClass() override { return Text("REF_CLASS_NAME"); }
  void SetRefDataClass(const std::string& value) override { SetValueByName("REF_CLASS_NAME", Variant(value)); }
  std::string GetRefField() override { return Text("REF_FIELD_NAME"); }
  void SetRefField(const std::string& value) override { SetValueByName("REF_FIELD_NAME", Variant(value)); }
  // REF_TYPE; an empty or unknown value raises EClientError.
  TDataClassTypes::DependencyType GetType() override;
  void SetType(TDataClassTypes::DependencyType value) override { SetValueByName("REF_TYPE", Variant(static_cast<int32_t>(value))); }
  TDataClassTypes::DependencyRelation Relation() const noexcept { return fRelation; }
  // The owning class of the row's list; null without list.
  RefPtr<IDataClass> GetSrcDataClassObject();
  // The session's class whose NAME is REF_CLASS_NAME (with case); null when unknown.
  RefPtr<IDataClass> GetRefDataClassObject() override;
  // The other class as the row has resolved it already; null while it has not.
  TDataClass* ResolvedDataClass() const noexcept { return fDataClass; }

private:
  std::string Text(const char* field) const;

  TRecordSession* fRecordSession;      // not counted
  TDataClass* fDataClass = nullptr;    // the resolved other class; not counted
  TDataClassTypes::DependencyRelation fRelation;
  TDataClassDependencys* fList;        // not counted
};

class TDataClassDependencys : public TRecords, public virtual IDataClassDependencies {
public:
  TDataClassDependencys(TRecordSession* session, TDataClass* dataClass, TDataClassTypes::DependencyRelation relation);

  // Reads the rows once, for a class the server stores; a new class's list opens empty.
  void Open() override;
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "DEPENDENCY"; }
  std::string KeyField() const override { return "CLASS_NAME"; }
  // Only from another dependency list.
  void Assign(TRecords* source) override;

  int32_t Count() override { return TRecords::Count(); }
  RefPtr<IDataClassDependency> Get(int32_t index) override;
  TDataClassDependency* Row(int32_t index) const { return TRecords::Get<TDataClassDependency>(index); }
  // The owning class; null when none.
  RefPtr<IDataClass> GetDataClass() const;
  TDataClassTypes::DependencyRelation Relation() const noexcept { return fRelation; }
  TRecordSession* RecordSession() const noexcept { return fRecordSession; }

  // The field list of "SYS$DEPENDENCY", read from "dependencys.fields" in the session's
  // definitions folder (TDataClass::DefinitionsDir) by the first list and shared by every
  // list of the process. A missing or unreadable file raises the loader's error.
  static TClassFields* DependencyFields(TRecordSession* session);

private:
  TRecordSession* fRecordSession;  // not counted
  TDataClass* fDataClass;          // not counted: the class holds the list
  TDataClassTypes::DependencyRelation fRelation;
};

}  // namespace velmoran
