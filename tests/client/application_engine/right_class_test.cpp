// The script classes Right and __recordRight: a Right keeps its label, code and codes; a
// record right cannot be made by scripts.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/records/right_js.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

// Each table row is one script expression evaluated on the engine, and its JSON text, or the
// message of the error it threw, is compared with the expected string. The registration must be in
// place before the fixture's engine runs a script, so it happens while the static is initialised.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"Right", "__recordRight"});
});

class RightClasses : public AppEngineTest {
protected:
  std::string Outcome(const std::string& expression) {
    return Eval<std::string>("(() => { try { return JSON.stringify(" + expression +
                             "); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }
};

// The codes may be an array or one comma-separated text; repeats drop out in first-seen order, so
// w, fw, w gives w, fw.
TEST_F(RightClasses, ARightKeepsWhatItWasMadeWith) {
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"new Right('Change', 'w', ['w', 'fw', 'w']).effectiveCodes", R"(["w","fw"])"},
      {"new Right('Change', 'w', 'w,fw').effectiveCodes", R"(["w","fw"])"},
      {"[new Right('Change', 'w', []).name, new Right('Change', 'w', []).code]", R"(["Change","w"])"},
      {"new __recordRight()", "Error: Cannot create RecordRight on its own. Use record.rights instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Outcome(c.expression), c.expected);
  }
}

}  // namespace
}  // namespace velmoran::testing
