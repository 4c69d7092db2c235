// The schema model: the tables behind one data class in one storage with their columns,
// indices and key constraints. A TSchema holds the tables as they are (filled by reading)
// and four change lists (create, alter, drop, delete). It fills a table from the data
// class's definition (schema_from_class.cpp), verifies the tables it read against that
// expectation and turns the findings into change lists (schema_verify.cpp), and travels
// as JSON whose keys keep their two leading underscores. Reading from and writing to a
// server is the business of the schema bound to a transaction, which overrides Read,
// Write and DDL.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/base/v8_object.h"
#include "common/containers/interfaced_object_list.h"
#include "common/contracts/session_contract.h"
#include "common/query/schema_interfaces.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "platform/ascii_text.h"

namespace velmoran {

class TClassField;
class TSchema;
class TSchemaTable;
template <class Item, class Reader, class Marker>
class TSchemaParts;

class TSchemaField : public TInterfacedObject,
                     public virtual IPublished,
                     public virtual ISchemaFieldReader,
                     public virtual ISchemaField {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchemaField(TSchema* schema = nullptr) : fSchema(schema) {}
  TSchemaField(TFieldDataType dataType, std::string name, int32_t size, int32_t scale, bool isMust,
               Variant defaultValue, std::string description);

  std::string Name() override { return fName; }
  TFieldDataType DataType() override { return fDataType; }
  int32_t Size() override { return fSize; }
  int32_t Scale() override { return fScale; }
  bool IsMust() override { return fIsMust; }
  Variant Default() override { return fDefault; }
  std::string Description() override { return fDescription; }

private:
  template <class, class, class>
  friend class TSchemaParts;
  [[maybe_unused]] TSchema* fSchema;  // not counted
  TFieldDataType fDataType = dtSpec;
  std::string fName;
  std::string fDescription;  // not persistent
  int32_t fScale = 0;
  int32_t fSize = 0;
  bool fIsMust = false;
  Variant fDefault;
};

class TSchemaIndex : public TInterfacedObject,
                     public virtual IPublished,
                     public virtual ISchemaIndexReader,
                     public virtual ISchemaIndex {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchemaIndex(TSchema* schema = nullptr) : fSchema(schema) {}

  std::string Name() override { return fName; }
  std::vector<std::string> Fields() override { return fFields; }
  bool IsUnique() override { return fIsUnique; }
  // The column names joined with ",": what indices are matched by.
  std::string Key() const;

private:
  template <class, class, class>
  friend class TSchemaParts;
  [[maybe_unused]] TSchema* fSchema;  // not counted
  std::string fName;
  bool fIsUnique = false;
  std::vector<std::string> fFields;
};

class TSchemaConstraint : public TInterfacedObject,
                          public virtual IPublished,
                          public virtual ISchemaConstraintReader,
                          public virtual ISchemaConstraint {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchemaConstraint(TSchema* schema = nullptr) : fSchema(schema) {}

  std::string Name() override { return fName; }
  std::string TableName() override { return fTableName; }
  std::string FieldName() override { return fFieldName; }
  std::string RefTableName() override { return fRefTableName; }
  std::string RefFieldName() override { return fRefFieldName; }
  bool IsPrimaryKey() override { return fIsPrimaryKey; }
  bool IsForeignKey() override { return fIsForeignKey; }
  bool IsUniqueKey() override { return fIsUniqueKey; }
  TSchemaConstraintUpdateRule UpdateRule() override { return fUpdateRule; }
  TSchemaConstraintDeleteRule DeleteRule() override { return fDeleteRule; }
  // The constraint as a data-definition clause, its name without "SYS$" and with "_" for "$".
  std::string SqlText() const;

private:
  template <class, class, class>
  friend class TSchemaParts;
  [[maybe_unused]] TSchema* fSchema;  // not counted
  std::string fName;
  std::string fTableName;
  std::string fFieldName;
  std::string fRefTableName;
  std::string fRefFieldName;
  TSchemaConstraintUpdateRule fUpdateRule = scrUpdateNoAction;
  TSchemaConstraintDeleteRule fDeleteRule = scrDeleteNoAction;
  bool fIsPrimaryKey = false;
  bool fIsForeignKey = false;
  bool fIsUniqueKey = false;
};

// A list of columns, indices or constraints, written as a bare array. Each list has the
// Add of its part type.
template <class Item, class Reader, class Marker>
class TSchemaParts : public TInterfacedObject,
                     public virtual IListSerialization,
                     public virtual ISchemaPartsReader<Reader>,
                     public virtual Marker {
public:
  explicit TSchemaParts(TSchema* schema) : fSchema(schema) {}

  // The column of that name (letter case ignored), unchanged, when there is one; else a new
  // column with these values, appended.
  Item* Add(const std::string& name, TFieldDataType dataType, int32_t size, int32_t scale, bool isMust,
            const Variant& defaultValue)
    requires std::is_same_v<Item, TSchemaField>
  {
    for (int32_t i = 0; i < fList.Count(); ++i)
      if (AsciiSameText(fList.Get(i)->fName, name)) return fList.Get(i);
    Item* field = Append(New<Item>(dataType, name, size, scale, isMust, defaultValue, ""));
    field->fSchema = fSchema;
    return field;
  }
  // A new index, appended.
  Item* Add(const std::string& name, bool isUnique, const std::vector<std::string>& fields)
    requires std::is_same_v<Item, TSchemaIndex>
  {
    Item* index = Append(New<Item>(fSchema));
    index->fName = name;
    index->fIsUnique = isUnique;
    index->fFields = fields;
    return index;
  }
  // A new constraint, appended.
  Item* Add(const std::string& name, const std::string& tableName, const std::string& fieldName, bool isPrimaryKey,
            bool isForeignKey, bool isUniqueKey, const std::string& refTableName, const std::string& refFieldName,
            TSchemaConstraintUpdateRule updateRule, TSchemaConstraintDeleteRule deleteRule)
    requires std::is_same_v<Item, TSchemaConstraint>
  {
    Item* c = Append(New<Item>(fSchema));
    c->fName = name;
    c->fTableName = tableName;
    c->fFieldName = fieldName;
    c->fIsPrimaryKey = isPrimaryKey;
    c->fIsForeignKey = isForeignKey;
    c->fIsUniqueKey = isUniqueKey;
    c->fRefTableName = refTableName;
    c->fRefFieldName = refFieldName;
    c->fUpdateRule = updateRule;
    c->fDeleteRule = deleteRule;
    return c;
  }

  int32_t Count() override { return fList.Count(); }
  RefPtr<Reader> ByIndex(int32_t index) override { return RefPtr<Reader>(fList.Get(index)); }
  Item* Get(int32_t index) const { return fList.Get(index); }
  void Clear() override { fList.Clear(); }
  Item* Append(Item* item) { return fList.AddSelf(item); }
  TObject* _Add() override { return fList.AddSelf(New<Item>(fSchema)); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TSchema* fSchema;  // not counted
  TInterfacedObjectList<Item> fList;
};
using TSchemaFields = TSchemaParts<TSchemaField, ISchemaFieldReader, ISchemaFields>;
using TSchemaIndices = TSchemaParts<TSchemaIndex, ISchemaIndexReader, ISchemaIndices>;
using TSchemaConstraints = TSchemaParts<TSchemaConstraint, ISchemaConstraintReader, ISchemaConstraints>;

class TSchemaTable : public Tv8Object,
                     public virtual IPublished,
                     public virtual ISchemaTableReader,
                     public virtual ISchemaTable {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchemaTable(TSchema* schema);
  // A table by name alone, of no schema.
  explicit TSchemaTable(const std::string& table);

  std::string TableName() override { return fTableName; }
  void SetTableName(const std::string& value) { fTableName = value; }
  RefPtr<ISchemaFieldsReader> Fields() override { return RefPtr<ISchemaFieldsReader>(fFields.get()); }
  RefPtr<ISchemaIndicesReader> Indices() override { return RefPtr<ISchemaIndicesReader>(fIndices.get()); }
  RefPtr<ISchemaConstraintsReader> Constraints() override {
    return RefPtr<ISchemaConstraintsReader>(fConstraints.get());
  }
  TSchemaFields* FieldList() const { return fFields.get(); }
  TSchemaIndices* IndexList() const { return fIndices.get(); }
  TSchemaConstraints* ConstraintList() const { return fConstraints.get(); }

  // The Add of the matching list: the column of that name (letter case ignored), unchanged,
  // when there is one, else a new column with these values; indices and constraints are
  // always appended.
  RefPtr<ISchemaField> AddField(const std::string& name, TFieldDataType dataType, int32_t size, int32_t scale,
                                bool isMust, const Variant& defaultValue) override;
  RefPtr<ISchemaIndex> AddIndex(const std::string& name, bool isUnique, const std::vector<std::string>& fields) override;
  RefPtr<ISchemaConstraint> AddConstraint(const std::string& name, const std::string& tableName,
                                          const std::string& fieldName, bool isPrimaryKey, bool isForeignKey,
                                          bool isUniqueKey, const std::string& refTableName,
                                          const std::string& refFieldName, TSchemaConstraintUpdateRule updateRule,
                                          TSchemaConstraintDeleteRule deleteRule) override;
  void AppendField(TSchemaField* field) { fFields->Append(field); }
  void AppendIndex(TSchemaIndex* index) { fIndices->Append(index); }
  void AppendConstraint(TSchemaConstraint* constraint) { fConstraints->Append(constraint); }

  TSchemaField* FieldByName(const std::string& name) const;

private:
  [[maybe_unused]] TSchema* fSchema;  // not counted; null for a table made by name
  std::string fTableName;
  RefPtr<TSchemaFields> fFields;
  RefPtr<TSchemaIndices> fIndices;
  RefPtr<TSchemaConstraints> fConstraints;
};

class TSchemaTables : public TInterfacedObject,
                      public virtual IListSerialization,
                      public virtual ISchemaTablesReader,
                      public virtual ISchemaTables {
public:
  explicit TSchemaTables(TSchema* schema) : fSchema(schema) {}
  // A new unnamed table, appended.
  TSchemaTable* Add();
  // The first table of that name (letter case ignored), else a new one of that name.
  RefPtr<ISchemaTable> Add(const std::string& name) override;
  TSchemaTable* Find(const std::string& name) const;
  TSchemaTable* Get(int32_t index) const { return fList.Get(index); }
  RefPtr<ISchemaTableReader> ByIndex(int32_t index) override { return RefPtr<ISchemaTableReader>(fList.Get(index)); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  TObject* _Add() override { return Add(); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

private:
  TSchema* fSchema;  // not counted
  TInterfacedObjectList<TSchemaTable> fList;
};

class TSchemaVerifies;

class TSchema : public Tv8Object,
                public virtual IPublished,
                public virtual ISchemaReader,
                public virtual ISchema {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  explicit TSchema(IDataClass* dataClass);
  TSchema(ISession* session, IStorage* storage, IDataClass* dataClass);

  // ISchema. Read, Write and DDL need a server: here they raise.
  void Read() override;
  void Write() override;
  std::string DDL() override;
  void Create(TSchemaKinds createKinds) override;
  void Alter(TSchemaKinds alterKinds) override;
  void Alter(const std::vector<std::string>& fields, const std::vector<std::string>& indices) override;
  void Drop(const std::vector<std::string>& fields, const std::vector<std::string>& indices) override;
  void Delete() override;
  RefPtr<ISchemaVerifies> Verify() override;
  RefPtr<ISchema> Difference(ISchemaVerifies* verifies, TSchemaKinds kindsToVerify,
                             bool ignoreCompatibleMismatch) override;
  RefPtr<ISchemaTable> AddTable(const std::string& name) override;
  RefPtr<ISchemaTable> AddCreateTable(const std::string& name) override;
  RefPtr<ISchemaTable> AddAlterTable(const std::string& name) override;
  RefPtr<ISchemaTable> AddDeleteTable(const std::string& name) override;
  RefPtr<ISchemaTable> AddDropTable(const std::string& name) override;
  RefPtr<IDataClass> DataClass() override { return fDataClass; }
  RefPtr<IStorage> Storage() override { return fStorage; }
  bool IsSupported() override { return fSupported; }
  void SetSupported(bool supported) override { fSupported = supported; }
  void LoadFromString(const std::string& text) override;
  std::string SaveToString() override;

  // ISchemaReader
  RefPtr<ISchemaTablesReader> Tables() override { return RefPtr<ISchemaTablesReader>(fTables.get()); }
  RefPtr<ISchemaTablesReader> TablesCreate() override { return RefPtr<ISchemaTablesReader>(fTablesCreate.get()); }
  RefPtr<ISchemaTablesReader> TablesAlter() override { return RefPtr<ISchemaTablesReader>(fTablesAlter.get()); }
  RefPtr<ISchemaTablesReader> TablesDrop() override { return RefPtr<ISchemaTablesReader>(fTablesDrop.get()); }
  RefPtr<ISchemaTablesReader> TablesDelete() override { return RefPtr<ISchemaTablesReader>(fTablesDelete.get()); }
  TSchemaTables* TableList() const { return fTables.get(); }
  TSchemaTables* CreateList() const { return fTablesCreate.get(); }
  TSchemaTables* AlterList() const { return fTablesAlter.get(); }
  TSchemaTables* DropList() const { return fTablesDrop.get(); }
  TSchemaTables* DeleteList() const { return fTablesDelete.get(); }

  // Fills the table from the data class: by schema kinds, or with the named columns and
  // indices.
  void SchemaFromDataClass(TSchemaTable* table, TSchemaKinds kinds);
  void SchemaFromDataClass(TSchemaTable* table, const std::vector<std::string>& fields,
                           const std::vector<std::string>& indices);
  // The table a lookup field's foreign key references.
  std::string CalcLookupKeyFieldSource(TClassField* field);

protected:
  RefPtr<ISession> fSession;

private:
  void RequireDataClass() const;
  void AddFieldFromClass(TSchemaTable* table, TClassField* field, const std::string& constraintPrefix,
                         TSchemaKinds kinds);

  RefPtr<IStorage> fStorage;
  RefPtr<IDataClass> fDataClass;
  bool fSupported = true;
  RefPtr<TSchemaTables> fTables;
  RefPtr<TSchemaTables> fTablesCreate;
  RefPtr<TSchemaTables> fTablesAlter;
  RefPtr<TSchemaTables> fTablesDrop;
  RefPtr<TSchemaTables> fTablesDelete;
};

// The lookup field is the master link of a detail class.
bool IsDetailsMasterField(IDataClass* dataClass, TClassField* field);
// The class of the base-class chain that declares the field; null when none does.
RefPtr<IDataClass> GetFieldDataClass(IDataClass* dataClass, const std::string& name);
// The name with every "SYS$" removed and then every "$" made "_".
std::string SchemaShortName(const std::string& name);

}  // namespace velmoran
