// The stub that doubles of the record session derive from: an operation the double does not
// override, and a request of its op() that it does not serve, raise "not implemented" with
// their name and the double's class.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/model/generator_interface.h"
#include "support/record_session_stub.h"

using namespace velmoran;

namespace {

class TBareRecordSession : public test::TRecordSessionStub {};

TEST(RecordSessionStub, ARequestTheDoubleDoesNotServeRaisesWithItsName) {
  TBareRecordSession session;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* contract;
  };
  const std::vector<Case> cases = {
      {"RecordAdd", [&] { session.op()->RecordAdd(nullptr, nullptr, "r1", nullptr, nullptr); }, "ISession"},
      {"AcquireTransaction", [&] { session.op()->AcquireTransaction(); }, "ISession"},
      {"GetDataClasses", [&] { session.GetDataClasses(); }, "TRecordSession"},
      {"SearchAdd", [&] { session.SearchAdd("s1", nullptr, nullptr); }, "TRecordSession"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string(c.contract) + "." + c.name + " is not implemented by TBareRecordSession");
    }
  }
  // What the contract answers itself stays: no generator, no developer mode.
  EXPECT_EQ(session.GetGeneratorByName("G"), nullptr);
  EXPECT_FALSE(session.IsDeveloperMode());
}

}  // namespace
