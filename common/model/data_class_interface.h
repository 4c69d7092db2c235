// What the class model asks of the data classes, grantees and records of the data class
// layer, which implements these interfaces.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class TClassDefinition;
class TClassFields;

// {E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}
inline constexpr const char* IID_IDataClass = "{E3C2C217-BA7D-48F5-A7A8-B757C87C6E6D}";

// A data class of the server.
class IDataClass : public virtual IBaseInterface {
public:
  // The id of the class's own record (of the class "SYS$CLASS").
  virtual std::string GetID() = 0;
  // The class name, also its table name.
  virtual std::string GetName() = 0;
  // The display label.
  virtual std::string GetLabel() = 0;
  // The base class; null for a root class.
  virtual RefPtr<IDataClass> GetBaseClass() = 0;
  // The topmost class of the base chain (the class itself for a root class).
  virtual RefPtr<IDataClass> GetRootClass() = 0;
  // The class's definition with its own fields and indices; owned by the class.
  virtual TClassDefinition* GetDefinition() = 0;
  // The normalized fields, made once by CreateNormalizedFields and kept by the class.
  virtual TClassFields* GetNormalizedFields() = 0;
  // The flags word: records carry files and versions (bit 9), carry their own ACL
  // (bit 10), user access is recorded (bit 12), custom class (bit 13), memory class
  // (bit 14).
  virtual bool IsDocumentClass() = 0;
  virtual bool HasSecurity() = 0;
  virtual bool IsMonitoredUserAccess() = 0;
  virtual bool IsCustomClass() = 0;
  virtual bool IsMemoryClass() = 0;
  // Raises the access-denied error when the logged user does not hold the right on the
  // class (and, unless ignoreUnknownRights, when the class does not define the right).
  virtual void CheckRight(const std::string& right, bool ignoreUnknownRights) = 0;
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
