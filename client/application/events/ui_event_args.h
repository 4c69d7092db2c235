// The data of a keyboard or mouse event as a displaying host fills it in: where the event
// arose, the key or the point and buttons, and the modifier keys.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/v8_object.h"

namespace velmoran {

struct TKeyEventArg {
  RefPtr<Tv8Object> origin;  // the object where the event arose
  uint16_t keyCode = 0;
  std::string key;
  bool shift = false, alt = false, ctrl = false;

  static TKeyEventArg Create(Tv8Object* origin, uint16_t keyCode, const std::string& key, bool shift, bool alt,
                             bool ctrl) {
    return TKeyEventArg{RefPtr<Tv8Object>(origin), keyCode, key, shift, alt, ctrl};
  }
};

struct TMouseEventArg {
  RefPtr<Tv8Object> origin;
  int32_t X = 0, Y = 0;  // client coordinates of the view that receives the record
  bool left = false, middle = false, right = false;  // buttons pressed
  bool shift = false, alt = false, ctrl = false;

  static TMouseEventArg Create(Tv8Object* origin, int32_t x, int32_t y, bool left, bool middle, bool right,
                               bool shift, bool alt, bool ctrl) {
    return TMouseEventArg{RefPtr<Tv8Object>(origin), x, y, left, middle, right, shift, alt, ctrl};
  }
};

}  // namespace velmoran
