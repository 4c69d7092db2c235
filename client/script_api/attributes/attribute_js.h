// The script classes of editor attributes: `Attribute` and its six kinds (`AttributePanel`,
// `AttributeHorizontalSplit`, `AttributeSheet`, `AttributeSpace`, `AttributeButton`,
// `AttributeImage`), `AttributeValue`, `DesignPropertyValue`, `AttributeValues`,
// `AttributeCommand` and `Attributes`. The script object of each is the native model object
// itself (client/application/ui/attributes).
//
// A constructor given an object that already lives in a script (new Attribute(a)) answers a
// copy of it: one native object has one script object.
//
// Threads: the engine's thread.
#pragma once

#include <string>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Engine;
class Tv8Context;
class Tv8Object;

void RegisterAttributeValueChain(Tv8Engine& engine);
void RegisterDesignPropertyValueChain(Tv8Engine& engine);
void RegisterAttributeValuesChain(Tv8Engine& engine);
void RegisterAttributeChain(Tv8Engine& engine);
void RegisterAttributePanelChain(Tv8Engine& engine);
void RegisterAttributeHorizontalSplitChain(Tv8Engine& engine);
void RegisterAttributeSheetChain(Tv8Engine& engine);
void RegisterAttributeSpaceChain(Tv8Engine& engine);
void RegisterAttributeButtonChain(Tv8Engine& engine);
void RegisterAttributeImageChain(Tv8Engine& engine);
void RegisterAttributeCommandChain(Tv8Engine& engine);
void RegisterAttributesChain(Tv8Engine& engine);

// The design properties of an object: outside developer mode (when `always` is false) an
// empty array; else the array that the script function `source` (called with the object)
// answers, evaluated under the script name.
Variant DesignPropertiesOf(Tv8Context* context, Tv8Object* object, const std::string& scriptName,
                           const std::string& source, bool always);

}  // namespace velmoran
