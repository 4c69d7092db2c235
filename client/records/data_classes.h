// TDataClasses: a list of data classes, the records of the class of classes. The session
// keeps one with every class of the server; the logged user has one with the classes the
// user may read; both share the class objects.
//
// These are the operations the class records use.
#pragma once

#include <string>

namespace velmoran {

class TDataClass;

class TDataClasses {
public:
  virtual ~TDataClasses() = default;

  // The first class, in list order, whose ID, NAME or JSNAME equals the text (with case);
  // null when there is none.
  virtual TDataClass* GetByID(const std::string& id) = 0;
  virtual TDataClass* GetByName(const std::string& name) = 0;
  virtual TDataClass* GetByJSName(const std::string& jsName) = 0;
  // Appends the class without copying and attached to this list (which becomes its
  // owner); the list is not searched first.
  virtual void AppendClass(TDataClass* dataClass) = 0;
  // Takes the class out of the list; nothing when it does not stand in it.
  virtual void RemoveClass(TDataClass* dataClass) = 0;
};

}  // namespace velmoran
