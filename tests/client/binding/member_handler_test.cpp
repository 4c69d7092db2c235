// The handlers of script members: what a handler keeps for each kind of callable (a plain
// function pointer for functions and lambdas without captures, an owned copy for anything
// else), how it calls them, and what an empty handler is.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/binding/templates/member_handlers.h"
#include "platform/exception.h"

namespace velmoran {
namespace {

class TWidget {
public:
  int32_t size = 3;
};

using TWidgetMethod = TMethodHandler<TWidget, std::string, int32_t, std::string>;

std::string Describe(Tv8Context*, TWidget* widget, const int32_t& count, const std::string& text) {
  return text + ":" + std::to_string(widget->size * count);
}

TEST(MemberHandlerTest, FunctionsAndLambdasWithoutCapturesArePlainFunctionPointers) {
  auto exact = [](Tv8Context*, TWidget* widget, const int32_t& count, const std::string& text) {
    return text + "=" + std::to_string(widget->size + count);
  };
  // Arguments by value and a result that converts: the lambda's own signature differs.
  auto loose = [](Tv8Context*, TWidget*, int32_t count, std::string text) {
    return text.empty() ? "none" : count > 1 ? "many" : "one";
  };
  struct Case {
    const char* name;
    TWidgetMethod handler;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"function", &Describe, "w:6"},
      {"lambda of the same signature", exact, "w=5"},
      {"lambda of another signature", loose, "many"},
  };
  TWidget widget;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(static_cast<bool>(c.handler));
    EXPECT_NE(c.handler.Function(), nullptr);
    EXPECT_EQ(c.handler(nullptr, &widget, 2, "w"), c.expected);
  }
  EXPECT_EQ(TWidgetMethod(&Describe).Function(), &Describe);
  EXPECT_EQ(TWidgetMethod(exact).Function(), +exact);
}

TEST(MemberHandlerTest, CallablesWithStateAreOwnedCopies) {
  int32_t calls = 0;
  TMethodHandler<TWidget, int32_t> counting = [&calls](Tv8Context*, TWidget* widget) { return ++calls + widget->size; };
  TMethodHandler<TWidget, int32_t> numbering = [next = 0](Tv8Context*, TWidget*) mutable { return ++next; };
  EXPECT_EQ(counting.Function(), nullptr);
  EXPECT_EQ(numbering.Function(), nullptr);

  TWidget widget;
  EXPECT_EQ(counting(nullptr, &widget), 4);
  EXPECT_EQ(calls, 1);
  // A copy has a state of its own, as a copied std::function has.
  EXPECT_EQ(numbering(nullptr, &widget), 1);
  TMethodHandler<TWidget, int32_t> copy = numbering;
  EXPECT_EQ(copy(nullptr, &widget), 2);
  EXPECT_EQ(copy(nullptr, &widget), 3);
  EXPECT_EQ(numbering(nullptr, &widget), 2);
  // A moved handler takes the callable along and leaves an empty one.
  TMethodHandler<TWidget, int32_t> moved = std::move(numbering);
  EXPECT_FALSE(static_cast<bool>(numbering));
  EXPECT_EQ(moved(nullptr, &widget), 3);
  moved = copy;
  EXPECT_EQ(moved(nullptr, &widget), 4);
  EXPECT_EQ(copy(nullptr, &widget), 4);
}

TEST(MemberHandlerTest, NothingToCallMakesAnEmptyHandler) {
  using TSetter = TPropertySetHandler<TWidget, int32_t>;
  void (*none)(Tv8Context*, TWidget*, const int32_t&) = nullptr;
  void (*by_value)(Tv8Context*, TWidget*, int32_t) = nullptr;
  const std::vector<std::pair<const char*, TSetter>> cases = {
      {"made empty", TSetter()},
      {"nil", nullptr},
      {"null function pointer", none},
      {"null function pointer of another signature", by_value},
      {"empty std::function", std::function<void(Tv8Context*, TWidget*, int32_t)>()},
  };
  TWidget widget;
  for (const auto& [name, handler] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(static_cast<bool>(handler));
    EXPECT_EQ(handler.Function(), nullptr);
    EXPECT_THROW(handler(nullptr, &widget, 1), EAssertionFailed);
  }
}

}  // namespace
}  // namespace velmoran
