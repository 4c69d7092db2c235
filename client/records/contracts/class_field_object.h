// What a script object that stands for one field of a data class answers: the class field it
// shows and the name it was made with. The script interface's field objects implement it, so
// that the data class layer and the attributes bound to fields recognise them without knowing
// the script interface.
#pragma once

#include <string>

namespace velmoran {

class TClassField;

class IClassFieldObject {
public:
  virtual ~IClassFieldObject() = default;
  // The class field; null when the object stands for no single field.
  virtual TClassField* Field() const = 0;
  // The field's name as the object was made with it.
  virtual std::string FieldName() const = 0;
};

}  // namespace velmoran
