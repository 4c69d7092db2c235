// What the class model asks of a dependency between two data classes and of a list of
// them; the data class layer reads them from the server and implements these interfaces.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/interfaced_object.h"
#include "common/base/types.h"
#include "platform/ascii_text.h"

namespace velmoran {

class IDataClass;

// One dependency between two data classes: a lookup, a master-detail relation or a base
// and derived class.
class IDataClassDependency : public virtual IBaseInterface {
public:
  // The name under which scripts know the dependency.
  virtual std::string GetJSName() = 0;
  virtual void SetJSName(const std::string& value) = 0;
  virtual TDataClassTypes::DependencyType GetType() = 0;
  virtual void SetType(TDataClassTypes::DependencyType value) = 0;
  // The referenced data class; null when the session does not know it.
  virtual RefPtr<IDataClass> GetRefDataClassObject() = 0;
  // The other class's name, "-" and its field ("Orders-CUSTOMER").
  virtual std::string GetName() { return {}; }
  virtual std::string GetLabel() { return {}; }
  virtual void SetLabel(const std::string& value) = 0;
  // The owning class and its field.
  virtual std::string GetSrcDataClass() { return {}; }
  virtual std::string GetSrcField() { return {}; }
  virtual void SetSrcField(const std::string& value) = 0;
  // The other class and its field.
  virtual std::string GetRefDataClass() { return {}; }
  virtual void SetRefDataClass(const std::string& value) = 0;
  virtual std::string GetRefField() { return {}; }
  virtual void SetRefField(const std::string& value) = 0;
  virtual int32_t GetPosition() { return 0; }
  virtual void SetPosition(int32_t value) = 0;
  // Sends the changed dependency to the server.
  virtual void Save() = 0;
};

// A list of dependencies, indexed from 0.
class IDataClassDependencies : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual RefPtr<IDataClassDependency> Get(int32_t index) = 0;
  // The first dependency whose name equals the text, ASCII case ignored; null when none.
  virtual RefPtr<IDataClassDependency> GetByName(const std::string& name) {
    for (int32_t k = 0; k < Count(); ++k)
      if (RefPtr<IDataClassDependency> d = Get(k); d && AsciiSameText(d->GetName(), name)) return d;
    return nullptr;
  }
};

// The list of a class whose dependencies are not read: always empty.
class TNoDataClassDependencies : public TInterfacedObject, public virtual IDataClassDependencies {
public:
  int32_t Count() override { return 0; }
  RefPtr<IDataClassDependency> Get(int32_t) override { return nullptr; }
};

}  // namespace velmoran
