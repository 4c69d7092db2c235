// Native libraries by name and calls by a signature known at run time.
#include "platform/native_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/exception.h"

using namespace velmoran;

namespace {

// The load cases need this to be a path to a file named libnative_sample.so, as they rebuild that
// name from its folder.
const std::string kSample = VELMORAN_NATIVE_SAMPLE;  // .../libnative_sample.so

}  // namespace

// The path, the path + ".so" and "lib" + name + ".so" in its folder load; nothing else.
TEST(NativeLibrary, OpensByTheNamesItTries) {
  const std::string folder = std::filesystem::path(kSample).parent_path().string();
  // Only the list and its order are checked here, so /x/y/m need not exist.
  EXPECT_EQ(TNativeLibrary::Candidates("/x/y/m"), (std::vector<std::string>{"/x/y/m", "/x/y/m.so", "/x/y/libm.so"}));
  const struct {
    std::string path;
    bool loads;
  } cases[] = {
      {kSample, true},
      {folder + "/libnative_sample", true},
      {folder + "/native_sample", true},
      {folder + "/missing_sample", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<TNativeLibrary> library = TNativeLibrary::Open(c.path);
    EXPECT_EQ(library != nullptr, c.loads);
    if (library) {
      EXPECT_NE(library->Symbol("sum_ints"), nullptr);
      EXPECT_EQ(library->Symbol("no_such_function"), nullptr);
      // Unload leaves the object usable: a symbol found a moment ago now answers null, not an
      // address in a library that is gone.
      library->Unload();
      EXPECT_FALSE(library->Loaded());
      EXPECT_EQ(library->Symbol("sum_ints"), nullptr);
    }
  }
}

// Integers, pointers, doubles and long doubles go and come back in the platform's C ABI.
TEST(NativeLibrary, CallsWithTheCAbi) {
  std::unique_ptr<TNativeLibrary> library = TNativeLibrary::Open(kSample);
  ASSERT_NE(library, nullptr);
  int values[] = {1, 2, 39};
  // Arguments are passed as the addresses of their values, so a pointer argument needs a variable
  // that holds the pointer. The sum is 1 + 2 + 39 = 42.
  const int* array = values;
  int32_t count = 3, sum = 0;
  NativeCall(library->Symbol("sum_ints"), TNativeType::kInt32, &sum, {TNativeType::kPointer, TNativeType::kInt32},
             {&array, &count});
  EXPECT_EQ(sum, 42);
  // 1 << 40 does not fit in 32 bits, so an argument or result cut to an int would show.
  int64_t big = 1LL << 40, twice = 0;
  NativeCall(library->Symbol("twice_long"), TNativeType::kInt64, &twice, {TNativeType::kInt64}, {&big});
  EXPECT_EQ(twice, 1LL << 41);
  long double whole = 3, half = 0;
  NativeCall(library->Symbol("half_long_double"), TNativeType::kLongDouble, &half, {TNativeType::kLongDouble},
             {&whole});
  // 3 / 2 is exact in binary, so plain equality holds.
  EXPECT_EQ(half, 1.5L);
  int8_t byte = 5, negated = 0;
  NativeCall(library->Symbol("negate_byte"), TNativeType::kInt8, &negated, {TNativeType::kInt8}, {&byte});
  EXPECT_EQ(negated, -5);
  // A bare file name, not a path: the dynamic linker finds it in its own search folders.
  std::unique_ptr<TNativeLibrary> libm = TNativeLibrary::Open("libm.so.6");
  ASSERT_NE(libm, nullptr);
  double zero = 0, cosine = 0;
  NativeCall(libm->Symbol("cos"), TNativeType::kDouble, &cosine, {TNativeType::kDouble}, {&zero});
  EXPECT_EQ(cosine, 1.0);
  EXPECT_THROW(NativeCall(nullptr, TNativeType::kVoid, nullptr, {}, {}), EArgumentException);
  // void is a result type only; as the type of an argument it is refused.
  EXPECT_THROW(NativeCall(library->Symbol("sum_ints"), TNativeType::kInt32, &sum, {TNativeType::kVoid}, {&count}),
               EArgumentException);
}
