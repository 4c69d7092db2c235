// The attributes layout of a data class, a record and a record list as an attribute list:
// the class's script object's "attributesLayout" when it holds one (no conversion of
// script arrays or plain objects), nil otherwise.
//
// Threads: the thread of the session's script context.
#pragma once

#include "client/application/ui/attributes/ui_attribute_interfaces.h"

namespace velmoran {

class TDataClass;
class TDataRecord;
class TDataRecords;

// Free functions of the attributes layer beside the members' Variant: records may not include IUIAttributes.
RefPtr<IUIAttributes> AttributesLayout(TDataClass* dataClass);
RefPtr<IUIAttributes> AttributesLayout(TDataRecord* record);
RefPtr<IUIAttributes> AttributesLayout(TDataRecords* records);

}  // namespace velmoran
