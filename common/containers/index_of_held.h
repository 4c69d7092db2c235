// IndexOfHeld: the one look-up of an object in a list of counted references, shared by the
// interface lists (TInterfaceList, TThreadInterfaceList). It compares the pointers the items
// hold, so looking an object up never touches its count.
#pragma once

#include <cstdint>

#include "common/containers/generic_list.h"

namespace velmoran {

// The index of the first item that holds the given object, or -1.
template <class P, class T>
int32_t IndexOfHeld(const TList<P>& list, const T* item) {
  for (int32_t k = 0; k < list.Count(); ++k)
    if (list.Get(k).get() == item) return k;
  return -1;
}

}  // namespace velmoran
