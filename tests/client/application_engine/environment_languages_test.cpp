// The languages of Environment: the script literal made from ICU's locales evaluates to an
// array of { code, name } objects, every text an escaped literal.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/system/environment_js.h"

namespace velmoran::testing {
namespace {

class EnvironmentLanguages : public AppEngineTest {};

TEST_F(EnvironmentLanguages, TheLiteralEvaluatesToCodesAndNames) {
  const std::string script = LanguagesScript();
  ASSERT_EQ(script.front(), '[');
  EXPECT_EQ(Eval<bool>("(() => { const all = " + script +
                       "; return all.length > 50 && all.every((l) => typeof l.code === 'string' && "
                       "typeof l.name === 'string' && l.code.length > 0); })()"),
            true);
  EXPECT_EQ(Eval<std::string>("(" + script + ").find((l) => l.code === 'de').name"), "German");
  EXPECT_EQ(Eval<std::string>("(" + script + ").find((l) => l.code === 'de-CH').name"), "German (Switzerland)");
}

}  // namespace
}  // namespace velmoran::testing
