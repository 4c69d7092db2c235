// The findings of a schema verification: TSchemaVerify is one finding (kind, name, English
// description and, when it was made here, the column, index or constraint it concerns);
// TSchemaVerifies is their list, written as a bare JSON array of "__name", "__kind" and
// "__description".
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "common/containers/interfaced_object_list.h"
#include "common/contracts/session_contract.h"
#include "common/query/schema_interfaces.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class TSchemaVerifies;

class TSchemaVerify : public TInterfacedObject, public virtual IPublished, public virtual ISchemaVerify {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchemaVerify(TSchemaVerifies* owner) : fSchemaVerifies(owner) {}
  // The object may be null; otherwise its type decides which of the three references is set.
  TSchemaVerify(TSchemaVerifies* owner, std::string name, TSchemaVerifyError kind, std::string description,
                IBaseInterface* object);

  std::string Name() override { return fName; }
  TSchemaVerifyError Kind() override { return fKind; }
  std::string Description() override { return fDescription; }
  RefPtr<ISchemaField> Field() override { return fField; }
  RefPtr<ISchemaIndex> Index() override { return fIndex; }
  RefPtr<ISchemaConstraint> Constraint() override { return fConstraint; }

private:
  [[maybe_unused]] TSchemaVerifies* fSchemaVerifies;  // not counted
  std::string fName;
  // The kind of a finding made by _Add until its properties are read; Difference passes over it.
  TSchemaVerifyError fKind = mdvNone;
  std::string fDescription;
  // At most one of these three is set, and none in a finding that was read from text or that
  // concerns a whole table.
  RefPtr<ISchemaField> fField;
  RefPtr<ISchemaIndex> fIndex;
  RefPtr<ISchemaConstraint> fConstraint;
};

class TSchemaVerifies : public TInterfacedObject, public virtual IListSerialization, public virtual ISchemaVerifies {
public:
  TSchemaVerifies(ISession* session, IStorage* storage, IDataClass* dataClass);

  // The new finding points back to this list without counting it, so the list must be alive
  // wherever that pointer is used.
  RefPtr<ISchemaVerify> Add(const std::string& name, TSchemaVerifyError kind, const std::string& description,
                            IBaseInterface* object) override;
  int32_t Count() override { return fList.Count(); }
  RefPtr<ISchemaVerify> ByIndex(int32_t index) override { return RefPtr<ISchemaVerify>(fList.Get(index)); }
  RefPtr<IStorage> Storage() override { return fStorage; }
  RefPtr<IDataClass> DataClass() override { return fDataClass; }
  // Stricter than IsOperational: even a merely compatible column type makes the list invalid.
  bool IsValid() override { return fList.Count() == 0; }
  bool IsOperational() override;
  std::string Description() override;
  void Difference(ISchema* difference, TSchemaKinds kindsToVerify, bool ignoreCompatibleMismatch) override;
  void LoadFromString(const std::string& text) override;
  std::string SaveToString() override;

  void Clear() override { fList.Clear(); }
  // Reading from text starts with an empty finding, whose published properties are filled in
  // afterwards.
  TObject* _Add() override { return fList.AddSelf(New<TSchemaVerify>(this)); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  // These references keep the session, the storage and the data class alive while the list is
  // held, which can be longer than the schema that made it.
  RefPtr<ISession> fSession;
  RefPtr<IStorage> fStorage;
  RefPtr<IDataClass> fDataClass;
  TInterfacedObjectList<TSchemaVerify> fList;
};

}  // namespace velmoran
