// TFiltering: one field-operator-value filter (the operator's meaning is that of the
// condition items). Plain accessors without checks or events.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class IFiltering : public virtual IBaseInterface {
public:
  virtual void SetField(const std::string& value) = 0;
  virtual void SetOperator(TConditionOperator value) = 0;
  virtual void SetValue(const Variant& value) = 0;
  virtual std::string GetField() = 0;
  virtual TConditionOperator GetOperator() = 0;
  virtual Variant GetValue() = 0;
};

class TFiltering : public Tv8Object, public virtual IFiltering, public virtual IPublished {
public:
  void SetField(const std::string& value) override { fField = value; }
  void SetOperator(TConditionOperator value) override { fOperator = value; }
  void SetValue(const Variant& value) override { fValue = value; }
  std::string GetField() override { return fField; }
  TConditionOperator GetOperator() override { return fOperator; }
  Variant GetValue() override { return fValue; }

  VELMORAN_PUBLISHED_PROPERTIES

private:
  std::string fField;
  TConditionOperator fOperator = TConditionOperator::coEqual;
  Variant fValue;
};

}  // namespace velmoran
