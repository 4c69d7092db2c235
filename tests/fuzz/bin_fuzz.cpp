// libFuzzer target: any byte string read in the tagged binary form into the serializer's
// test classes and into tabular data must end in the object or in a clear error (an
// Exception of the model), never in a crash, a hang or an allocation the input cannot
// hold. Whatever reads back is written again and must read back once more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/model/data.h"
#include "common/serialization/serialization_helpers.h"
#include "support/forms_fixtures.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    RefPtr<test::TRich> rich(New<test::TRich>());
    StringToObject(bytes, rich.get(), soBinary);
    const std::string again = ObjectToString(rich.get(), soBinary);
    RefPtr<test::TRich> back(New<test::TRich>());
    StringToObject(again, back.get(), soBinary);
  } catch (const Exception&) {
  }
  try {
    RefPtr<formtest::TDoc> doc(New<formtest::TDoc>());
    StringToObject(bytes, doc.get(), soBinary);
  } catch (const Exception&) {
  }
  try {
    RefPtr<TData> table(New<TData>());
    TMemoryStream in(bytes);
    table->LoadFromStream(in, dsfBinary);
    TMemoryStream out;
    table->SaveToStream(out, dsfBinary);
    out.SetPosition(0);
    RefPtr<TData> back(New<TData>());
    back->LoadFromStream(out, dsfBinary);
  } catch (const Exception&) {
  }
  return 0;
}
