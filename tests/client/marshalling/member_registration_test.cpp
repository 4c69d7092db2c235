// How members are registered: an asynchronous member is chosen by the type of its
// registration (kAsync), never by a flag known only at run time, and value records are never
// copied.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "script_class_fixture.h"

namespace velmoran::test {
namespace {

template <class Flag>
constexpr bool kMethodTakes = requires(TClassTemplateOf<TThing>& c, Flag flag) {
  c.template Function<int32_t>(std::string(), TMethodHandler<TThing, int32_t>(), std::string(), flag);
};
template <class Flag>
constexpr bool kStaticTakes = requires(TClassTemplateOf<TThing>& c, Flag flag) {
  c.template StaticFunction<int32_t>(std::string(), TStaticHandler<int32_t>(), std::string(), flag);
};

class MemberRegistrationTest : public ScriptClassTest {};

TEST_F(MemberRegistrationTest, AsynchronousMembersAreChosenByTheRegistrationsType) {
  EXPECT_TRUE(kMethodTakes<TAsyncMember>);
  EXPECT_TRUE(kStaticTakes<TAsyncMember>);
  EXPECT_FALSE(kMethodTakes<bool>);
  EXPECT_FALSE(kStaticTakes<bool>);
  EXPECT_FALSE(kMethodTakes<int>);

  const struct {
    const char* name;
    bool async;
  } cases[] = {{"doubleAsync", true}, {"failAsync", true}, {"describe", false}, {"text", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TClassFunctionTemplate* member = ScriptClasses::thing->GetFunction(c.name);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Async(), c.async);
  }
}

TEST_F(MemberRegistrationTest, ValueRecordsAreNeverCopied) {
  EXPECT_FALSE(std::is_copy_constructible_v<TArg<int32_t>>);
  EXPECT_FALSE(std::is_copy_assignable_v<TArg<std::string>>);
  EXPECT_FALSE(std::is_copy_constructible_v<TArg<RefPtr<TThing>>>);
}

}  // namespace
}  // namespace velmoran::test
