#include "common/serialization/serialization_helpers.h"

#include <memory>

#include "common/serialization/json_serialization_context.h"
#include "common/serialization/object_serializer.h"

namespace velmoran {

namespace {

// Messages are written and read one after another on a thread: its JSON writers and
// readers are kept between them, with their buffers, instead of being made for each. A
// call made while the kept one of its options is at work (a property that serializes
// while being serialized) gets one of its own, and so do the other forms.
template <class T>
struct TKept {
  std::unique_ptr<T> Item;
  TSerializationOptions Options = 0;
  bool Busy = false;
};

template <class T, class Use>
void WithKept(TSerializationOptions options, const Use& use) {
  constexpr size_t kSlots = 4;
  thread_local TKept<T> kept[kSlots];
  if (!(options & (soXML | soBinary))) {
    TKept<T>* slot = nullptr;
    for (auto& k : kept) {
      if (k.Busy) continue;
      if (k.Item && k.Options == options) {
        slot = &k;
        break;
      }
      if (!slot || (slot->Item && !k.Item)) slot = &k;  // an empty slot rather than a taken one
    }
    if (slot) {
      if (!slot->Item || slot->Options != options) {
        slot->Item.reset();
        slot->Item = std::make_unique<T>(options);
        slot->Options = options;
      }
      slot->Busy = true;
      struct TRelease {
        bool& Busy;
        ~TRelease() { Busy = false; }
      } release{slot->Busy};
      use(*slot->Item);
      return;
    }
  }
  T own(options);
  use(own);
}

}  // namespace

void ObjectToStream(TObject* object, TStream& stream, TSerializationOptions options) {
  WithKept<TWriter>(options, [&](TWriter& writer) { writer.WriteObject(object, stream); });
}

void StreamToObject(TStream& stream, TObject* object, TSerializationOptions options) {
  WithKept<TReader>(options, [&](TReader& reader) { reader.ReadObject(object, stream); });
}

std::string ObjectToString(TObject* object, TSerializationOptions options) {
  std::string text;
  WithKept<TWriter>(options, [&](TWriter& writer) { text = writer.WriteText(object); });
  return text;
}

void StringToObject(std::string_view text, TObject* object, TSerializationOptions options) {
  WithKept<TReader>(options, [&](TReader& reader) { reader.ReadObject(object, text); });
}

std::string VariantToString(const Variant& value, TSerializationOptions options) {
  switch (value.Type()) {
    case varDispatch: {
      RefPtr<IInterface> intf = value.Interface();
      auto* base = dynamic_cast<IBaseInterface*>(intf.get());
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
