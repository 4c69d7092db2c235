// The shortcuts between objects and serialized text or bytes. Text here is a std::string
// holding the bytes of the document one for one (UTF-8 for the JSON and XML forms), so
// StringToObject is the exact inverse of ObjectToString.
#pragma once

#include <string>
#include <string_view>

#include "common/serialization/serialization_context.h"

namespace velmoran {

// A TWriter for the options writes the object into the stream.
void ObjectToStream(TObject* object, TStream& stream, TSerializationOptions options);
// A TReader for the options reads the stream into the existing object.
void StreamToObject(TStream& stream, TObject* object, TSerializationOptions options);
// The object written into memory; the document's bytes.
std::string ObjectToString(TObject* object, TSerializationOptions options);
// The bytes read into the object.
void StringToObject(std::string_view text, TObject* object, TSerializationOptions options);
// A dispatch interface that answers IBaseInterface, an interface or an object variant
// gives the ObjectToString of the object behind it (empty text for a dispatch interface
// without one); any other value its JSON text as the JSON form writes a variant.
std::string VariantToString(const Variant& value, TSerializationOptions options);

}  // namespace velmoran
