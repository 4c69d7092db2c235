// How members are registered: an asynchronous member is chosen by the type of its
// registration (kAsync), never by a flag known only at run time, and value records are never
// copied.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "script_class_fixture.h"

namespace velmoran::test {
namespace {

// An asynchronous member's handler is its first step (it answers the steps).
template <class Flag>
using TMethodFor = std::conditional_t<std::is_same_v<Flag, TAsyncMember>, TAsyncMethodHandler<TThing, int32_t>,
                                      TMethodHandler<TThing, int32_t>>;
template <class Flag>
using TStaticFor =
    std::conditional_t<std::is_same_v<Flag, TAsyncMember>, TAsyncStaticHandler<int32_t>, TStaticHandler<int32_t>>;
template <class Flag>
constexpr bool kMethodTakes = requires(TClassTemplateOf<TThing>& c, Flag flag) {
  c.template Function<int32_t>(std::string(), TMethodFor<Flag>(), std::string(), flag);
};
template <class Flag>
constexpr bool kStaticTakes = requires(TClassTemplateOf<TThing>& c, Flag flag) {
  c.template StaticFunction<int32_t>(std::string(), TStaticFor<Flag>(), std::string(), flag);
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

// A handler's call that moves a given number of times, then refuses.
struct TTiringInvoke {
  explicit TTiringInvoke(int moves) : movesLeft(moves) {}
  TTiringInvoke(TTiringInvoke&& other) : movesLeft(other.movesLeft - 1) {
    if (movesLeft < 0) throw std::runtime_error("the handler's call cannot move");
  }
  TAsyncSteps<void> operator()() const { return {}; }
  int movesLeft;
};

// The call's state takes the handler's call after its arguments: when that fails, the arguments
// are freed again (the sanitizer build's leak check sees any that stay).
TEST(AsyncCallStateTest, AFailedConstructionFreesTheArguments) {
  using TCall = member_call::TAsyncCall<void, TTiringInvoke>;
  // One move into the constructor's parameter, the next one into the state fails.
  EXPECT_THROW(New<TCall>(nullptr, nullptr, nullptr, TTiringInvoke(1)), std::runtime_error);
}

}  // namespace
}  // namespace velmoran::test
