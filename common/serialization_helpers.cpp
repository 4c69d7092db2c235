/*
 * Writes objects to streams or text and reads them back, each call building its own writer or
 * reader from the given options. Writing to text goes through a memory stream and ObjectToStream,
 * while reading hands the text straight to the reader. VariantToString finds the object behind a
 * variant that holds one and sends it down the same path; other values are formatted directly as
 * JSON context text.
 */
#include "common/serialization_helpers.h"

#include "common/json_serialization_context.h"
#include "common/object_serializer.h"

namespace velmoran {

void ObjectToStream(TObject* object, TStream& stream, TSerializationOptions options) {
  TWriter writer(options);
  writer.WriteObject(object, stream);
}

void StreamToObject(TStream& stream, TObject* object, TSerializationOptions options) {
  TReader reader(options);
  reader.ReadObject(object, stream);
}

std::string ObjectToString(TObject* object, TSerializationOptions options) {
  TMemoryStream stream;
  ObjectToStream(object, stream, options);
  return stream.ToString();
}

void StringToObject(std::string_view text, TObject* object, TSerializationOptions options) {
  TReader reader(options);
  reader.ReadObject(object, text);
}

std::string VariantToString(const Variant& value, TSerializationOptions options) {
  switch (value.Type()) {
    case varDispatch: {
      RefPtr<IInterface> intf = value.Interface();
      auto* base = dynamic_cast<IBaseInterface*>(intf.get());
      // A null interface, or one that does not offer IBaseInterface, gives empty text.
      return base ? ObjectToString(base->_obj(), options) : std::string();
    }
    case varUnknown: {
      RefPtr<IInterface> intf = value.Interface();
      return ObjectToString(dynamic_cast<TObject*>(intf.get()), options);
    }
    case varObject: return ObjectToString(value.Object(), options);
    default: return TJSONSerializationContext::VariantText(value, options);
  }
}

}  // namespace velmoran
