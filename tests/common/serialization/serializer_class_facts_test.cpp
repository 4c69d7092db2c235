// The serializer answers "is it a stream, a string list, a list..." once per class and
// reuses the answer: objects whose TObject does not start the complete object, and one
// object seen through either of two TObject bases, must still be read and written right.
#include <gtest/gtest.h>

#include <memory>

#include "common/base/interfaced_object.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_helpers.h"
#include "common/containers/string_list.h"
#include "platform/stream.h"

using namespace velmoran;

namespace {

constexpr TSerializationOptions kWire = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;  // 39
constexpr TSerializationOptions kRead = soPreferText | soJSON;                                          // 33

// A polymorphic base in front of the TObject, so that the TObject lies inside the object.
struct TTag {
  virtual ~TTag() = default;
  int64_t tag[3] = {1, 2, 3};
};

class TTaggedLines : public TTag, public TStringList {};
class TTaggedStream : public TTag, public TMemoryStream {};
// Two TObjects in one object: a string list and a stream.
class TTwin : public TStringList, public TMemoryStream {};

class THolder : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TObject* obj = nullptr;
};

const TPropertyTable& THolder::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&THolder::obj>("obj")});
  return table;
}

std::string Text(THolder* h, TSerializationOptions options) { return ObjectToString(h, options); }

TEST(SerializerClassFactsTest, ObjectsWithTheirTObjectInside) {
  RefPtr<THolder> h(New<THolder>());
  TTaggedLines lines;
  lines.Add("a");
  lines.Add("b");
  h->obj = &lines;
  EXPECT_EQ(Text(h.get(), kWire), R"({"obj":{"item0":"a","item1":"b"}})");
  StringToObject(R"({"obj":{"item0":"c"}})", h.get(), kRead);
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "b", "c"}));
  StringToObject("{}", h.get(), kRead);  // absent: cleared
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.tag[0], 1);
  EXPECT_EQ(lines.tag[2], 3);

  TTaggedStream stream;
  stream.WriteBuffer("\x01\x02", 2);
  h->obj = &stream;
  EXPECT_EQ(Text(h.get(), kWire), R"({"obj":"0102"})");
  StringToObject(R"({"obj":"0A0B0C"})", h.get(), kRead);
  EXPECT_EQ(stream.ToString(), std::string("\x0A\x0B\x0C", 3));
  StringToObject("{}", h.get(), kRead);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.tag[1], 2);
}

TEST(SerializerClassFactsTest, OneObjectThroughEitherOfItsTObjects) {
  RefPtr<THolder> h(New<THolder>());
  TTwin twin;
  twin.TStringList::Add("line");
  twin.TMemoryStream::WriteBuffer("\xFF", 1);
  // Either way in, the object is a stream first.
  for (TObject* view : {static_cast<TObject*>(static_cast<TStringList*>(&twin)),
                        static_cast<TObject*>(static_cast<TMemoryStream*>(&twin))}) {
    h->obj = view;
    EXPECT_EQ(Text(h.get(), kWire), R"({"obj":"FF"})");
    StringToObject(R"({"obj":"01"})", h.get(), kRead);
    EXPECT_EQ(twin.TMemoryStream::ToString(), std::string("\x01", 1));
    twin.TMemoryStream::SetSize(0);
    twin.TMemoryStream::WriteBuffer("\xFF", 1);
  }
  EXPECT_EQ(twin.TStringList::Lines(), (std::vector<std::string>{"line"}));
}

}  // namespace
