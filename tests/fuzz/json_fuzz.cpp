// libFuzzer target: any byte string read as JSON into the serializer's test classes, a
// parameter list and a server message must end in the object or in a clear error
// (an Exception of the model), never in a crash or a hang. Whatever reads back is written
// again and must read back once more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/model/parameters.h"
#include "common/serialization/serialization_helpers.h"
#include "common/model/server_message.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr TSerializationOptions kRead = soPreferText | soJSON;
  try {
    RefPtr<test::TRich> rich(New<test::TRich>());
    StringToObject(text, rich.get(), kRead);
    const std::string again = ObjectToString(rich.get(), kRead | soPrettyJSON);
    RefPtr<test::TRich> back(New<test::TRich>());
    StringToObject(again, back.get(), kRead);
  } catch (const Exception&) {
  }
  try {
    RefPtr<TParameters> params(New<TParameters>());
    params->FromString(text);
    params->FromString(params->ToString());
  } catch (const Exception&) {
  }
  try {
    RefPtr<TServerMessage> message(New<TServerMessage>());
    message->FromString(text);
    message->FromString(message->ToString());
  } catch (const Exception&) {
  }
  return 0;
}
