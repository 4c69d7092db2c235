// Interfaces that the session and transaction contracts use before the units that
// specify them exist: declared ahead as bare interface types (with their identifiers
// where they have one). When a unit that specifies one of them arrives, it takes the
// declaration over into its own header (with its operations and real parent) and this
// header includes that header instead.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/base/types.h"  // TStorageType
#include "common/model/attributes.h"            // ILogAttributes
#include "common/model/class_definition.h"      // IClassMetadatas
#include "common/model/data_class_interface.h"  // IDataClass
#include "common/model/data_interface.h"        // IData

namespace velmoran {

// The query builder lives in the query layer above (common/query/query_interfaces.h);
// the contracts only hand it out, so they name it without its operations. Code that holds
// or calls a query includes that header.
class IQuery;

// The schema of a data class in a storage as far as the contracts use it: its text form,
// and the three operations a transaction runs on it (read it from the server, turn it into
// the storage's data-definition text, write it back).
class ISchema : public virtual IBaseInterface {
public:
  virtual void LoadFromString(const std::string& text) = 0;
  virtual std::string SaveToString() = 0;
  virtual void Read() = 0;
  virtual std::string DDL() = 0;
  virtual void Write() = 0;
};
// The verification of a data class's schema in a storage, as the server reports it in
// its JSON form.
class ISchemaVerifies : public virtual IBaseInterface {
public:
  virtual void LoadFromString(const std::string& text) = 0;
  virtual std::string SaveToString() = 0;
};

// {5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}
inline constexpr const char* IID_IStorage = "{5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}";
// A storage of the server (a database with its file store), as requests name it.
class IStorage : public virtual IBaseInterface {
public:
  virtual std::string GetName() = 0;
  // "W" working, "A" archive, "B" backup.
  virtual TStorageType GetStorageType() = 0;
};


}  // namespace velmoran
