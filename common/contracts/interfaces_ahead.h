// Interfaces that the session and transaction contracts use before the units that
// specify them exist: declared ahead as bare interface types (with their identifiers
// where they have one). When a unit that specifies one of them arrives, it takes the
// declaration over into its own header (with its operations and real parent) and this
// header includes that header instead.
#pragma once

#include "common/base/base_interface.h"
#include "common/model/data_interface.h"  // IData

namespace velmoran {

// {1787FC5F-1111-BBBB-BBBB-CCCCCC8136BB}
inline constexpr const char* IID_IQuery = "{1787FC5F-1111-BBBB-BBBB-CCCCCC8136BB}";
class IQuery : public virtual IBaseInterface {};

class ISchema : public virtual IBaseInterface {};
class ISchemaVerifies : public virtual IBaseInterface {};

// {5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}
inline constexpr const char* IID_IStorage = "{5CDC2F59-52E8-47AA-A8B3-CDD25AF2C76B}";
class IStorage : public virtual IBaseInterface {};

class IClassMetadatas : public virtual IBaseInterface {};
class ILogAttributes : public virtual IBaseInterface {};

// {E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}
inline constexpr const char* IID_IDataClass = "{E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}";
class IDataClass : public virtual IBaseInterface {};

}  // namespace velmoran
