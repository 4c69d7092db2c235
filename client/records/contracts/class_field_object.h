// What a script object that stands for one field of a data class answers: the class field it
// shows. The script interface's field objects implement it, so that the data class layer
// recognises them without knowing the script interface.
#pragma once

namespace velmoran {

class TClassField;

class IClassFieldObject {
public:
  virtual ~IClassFieldObject() = default;
  // The class field; null when the object stands for no single field.
  virtual TClassField* Field() const = 0;
};

}  // namespace velmoran
