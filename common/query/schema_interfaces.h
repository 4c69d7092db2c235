// The schema of a data class in a storage as the rest of the system uses it: the schema
// (ISchema with its reader), its tables, columns, indices and key constraints, and the
// findings of a verification (ISchemaVerifies). The objects behind them are in schema.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/enum_type_info.h"
#include "common/base/types.h"
#include "common/base/variant.h"
#include "common/contracts/schema_kinds.h"
#include "common/model/data_class_interface.h"
#include "common/query/storage_interface.h"

namespace velmoran {

// The kind of a verification finding.
enum TSchemaVerifyError : uint8_t {
  mdvNone,
  mdvMissingTable,
  mdvMissingVersionTable,
  mdvMissingAccessTable,
  mdvMissingField,
  mdvRedundantField,
  mdvCompatibleFieldType,
  mdvMismatchedFieldType,
  mdvMismatchedFieldMust,
  mdvMissingIndex,
  mdvRedundantIndex,
  mdvMismatchedIndex,
  mdvMissingConstraint,
  mdvRedundantConstraint,
  mdvMismatchedConstraint,
};
VELMORAN_ENUM_NAMES(TSchemaVerifyError, "mdvNone", "mdvMissingTable", "mdvMissingVersionTable",
                    "mdvMissingAccessTable", "mdvMissingField", "mdvRedundantField", "mdvCompatibleFieldType",
                    "mdvMismatchedFieldType", "mdvMismatchedFieldMust", "mdvMissingIndex", "mdvRedundantIndex",
                    "mdvMismatchedIndex", "mdvMissingConstraint", "mdvRedundantConstraint",
                    "mdvMismatchedConstraint");

// All three schema kinds.
inline TSchemaKinds AllSchemaKinds() { return TSchemaKinds{sdkTable, sdkConstraints, sdkIndices}; }

class ISchemaFieldReader : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual TFieldDataType DataType() = 0;
  virtual int32_t Size() = 0;
  virtual int32_t Scale() = 0;
  virtual bool IsMust() = 0;
  virtual Variant Default() = 0;
  virtual std::string Description() = 0;
};
class ISchemaField : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
};

class ISchemaIndexReader : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual std::vector<std::string> Fields() = 0;
  virtual bool IsUnique() = 0;
};
class ISchemaIndex : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
};

class ISchemaConstraintReader : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual std::string TableName() = 0;
  virtual std::string FieldName() = 0;
  virtual std::string RefTableName() = 0;
  virtual std::string RefFieldName() = 0;
  virtual bool IsPrimaryKey() = 0;
  virtual bool IsForeignKey() = 0;
  virtual bool IsUniqueKey() = 0;
  virtual TSchemaConstraintUpdateRule UpdateRule() = 0;
  virtual TSchemaConstraintDeleteRule DeleteRule() = 0;
};
class ISchemaConstraint : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
};

template <class Reader>
class ISchemaPartsReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual RefPtr<Reader> ByIndex(int32_t index) = 0;
};
using ISchemaFieldsReader = ISchemaPartsReader<ISchemaFieldReader>;
using ISchemaIndicesReader = ISchemaPartsReader<ISchemaIndexReader>;
using ISchemaConstraintsReader = ISchemaPartsReader<ISchemaConstraintReader>;
// The lists of columns, indices and constraints that can be changed from outside (their
// Add is on the list class and on ISchemaTable).
class ISchemaFields : public virtual IBaseInterface {};
class ISchemaIndices : public virtual IBaseInterface {};
class ISchemaConstraints : public virtual IBaseInterface {};

class ISchemaTableReader : public virtual IBaseInterface {
public:
  virtual std::string TableName() = 0;
  virtual RefPtr<ISchemaFieldsReader> Fields() = 0;
  virtual RefPtr<ISchemaIndicesReader> Indices() = 0;
  virtual RefPtr<ISchemaConstraintsReader> Constraints() = 0;
};

class ISchemaTable : public virtual IBaseInterface {
public:
  virtual RefPtr<ISchemaField> AddField(const std::string& name, TFieldDataType dataType, int32_t size, int32_t scale,
                                        bool isMust, const Variant& defaultValue) = 0;
  virtual RefPtr<ISchemaIndex> AddIndex(const std::string& name, bool isUnique,
                                        const std::vector<std::string>& fields) = 0;
  virtual RefPtr<ISchemaConstraint> AddConstraint(const std::string& name, const std::string& tableName,
                                                  const std::string& fieldName, bool isPrimaryKey, bool isForeignKey,
                                                  bool isUniqueKey, const std::string& refTableName,
                                                  const std::string& refFieldName,
                                                  TSchemaConstraintUpdateRule updateRule,
                                                  TSchemaConstraintDeleteRule deleteRule) = 0;
};

class ISchemaTablesReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual RefPtr<ISchemaTableReader> ByIndex(int32_t index) = 0;
};
class ISchemaTables : public virtual IBaseInterface {
public:
  // The first table of that name (letter case ignored), else a new one of that name.
  virtual RefPtr<ISchemaTable> Add(const std::string& name) = 0;
};

class ISchema;

// One finding of a verification.
class ISchemaVerify : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual TSchemaVerifyError Kind() = 0;
  virtual std::string Description() = 0;
  // The column, index or constraint the finding concerns; null when it carries none.
  virtual RefPtr<ISchemaField> Field() = 0;
  virtual RefPtr<ISchemaIndex> Index() = 0;
  virtual RefPtr<ISchemaConstraint> Constraint() = 0;
};

// The findings of a verification of a data class's tables in a storage.
class ISchemaVerifies : public virtual IBaseInterface {
public:
  virtual RefPtr<ISchemaVerify> Add(const std::string& name, TSchemaVerifyError kind, const std::string& description,
                                    IBaseInterface* object) = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<ISchemaVerify> ByIndex(int32_t index) = 0;
  virtual RefPtr<IStorage> Storage() = 0;
  virtual RefPtr<IDataClass> DataClass() = 0;
  // No findings.
  virtual bool IsValid() = 0;
  // No finding that keeps the class from working in the storage.
  virtual bool IsOperational() = 0;
  // Every finding's description followed by CR LF.
  virtual std::string Description() = 0;
  virtual void Difference(ISchema* difference, TSchemaKinds kindsToVerify, bool ignoreCompatibleMismatch) = 0;
  virtual void LoadFromString(const std::string& text) = 0;
  virtual std::string SaveToString() = 0;
};

class ISchemaReader : public virtual IBaseInterface {
public:
  virtual RefPtr<ISchemaTablesReader> Tables() = 0;
  virtual RefPtr<ISchemaTablesReader> TablesCreate() = 0;
  virtual RefPtr<ISchemaTablesReader> TablesAlter() = 0;
  virtual RefPtr<ISchemaTablesReader> TablesDrop() = 0;
  virtual RefPtr<ISchemaTablesReader> TablesDelete() = 0;
};

// The schema of a data class in a storage: the tables as they are and the four lists of
// changes (create, alter, drop, delete) that go to the server as its text form.
class ISchema : public virtual IBaseInterface {
public:
  // Read the tables from the server, write the change lists to it; the data-definition
  // text the server makes of them. Only a schema bound to a transaction reaches a server.
  virtual void Read() = 0;
  virtual void Write() = 0;
  virtual void Create(TSchemaKinds createKinds) = 0;
  virtual void Alter(TSchemaKinds alterKinds) = 0;
  virtual void Alter(const std::vector<std::string>& fields, const std::vector<std::string>& indices) = 0;
  virtual void Drop(const std::vector<std::string>& fields, const std::vector<std::string>& indices) = 0;
  virtual void Delete() = 0;
  // Null when the storage cannot report its schema.
  virtual RefPtr<ISchemaVerifies> Verify() = 0;
  virtual RefPtr<ISchema> Difference(ISchemaVerifies* verifies, TSchemaKinds kindsToVerify,
                                     bool ignoreCompatibleMismatch) = 0;
  virtual std::string DDL() = 0;
  virtual RefPtr<ISchemaTable> AddTable(const std::string& name) = 0;
  virtual RefPtr<ISchemaTable> AddCreateTable(const std::string& name) = 0;
  virtual RefPtr<ISchemaTable> AddAlterTable(const std::string& name) = 0;
  virtual RefPtr<ISchemaTable> AddDeleteTable(const std::string& name) = 0;
  virtual RefPtr<ISchemaTable> AddDropTable(const std::string& name) = 0;
  virtual RefPtr<IDataClass> DataClass() = 0;
  virtual RefPtr<IStorage> Storage() = 0;
  virtual bool IsSupported() = 0;
  virtual void SetSupported(bool supported) = 0;
  virtual void LoadFromString(const std::string& text) = 0;
  virtual std::string SaveToString() = 0;
};

}  // namespace velmoran
