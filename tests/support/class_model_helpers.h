// Helpers of the class-model tests: a plain data field appended in one call, and the
// message of the error a call raises.
#pragma once

#include <functional>
#include <string>

#include "common/model/class_fields.h"
#include "platform/exception.h"

namespace velmoran::test {

inline TClassField* AddDataField(TClassFields& list, const std::string& name, TFieldDataType type = dtVarString,
                                 int32_t size = 0, const std::string& label = {}, const std::string& js = {}) {
  return list.Add(name, js, label, TDataClassField::Kind::Data, type, Variant(), size, 0, false, false, -1, {}, "",
                  false, "", false);
}

// The message of the error f raises; "<nothing raised>" when it raises none.
inline std::string ThrownMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<nothing raised>";
}

}  // namespace velmoran::test
