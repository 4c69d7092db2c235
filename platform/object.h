// TObject, the root of every model class: a virtual destructor and the class name for
// messages. It lives at the bottom layer so that the platform's own classes (streams) share
// the root with the model.
#pragma once

#include <string>
#include <typeinfo>

namespace velmoran {

class TObject {
public:
  virtual ~TObject() = default;
  // The unqualified C++ class name of the dynamic type ("TParameters").
  std::string ClassName() const;
  // The same short name for a type: without namespace and template arguments.
  static std::string ClassNameOf(const std::type_info& type);
};

}  // namespace velmoran
