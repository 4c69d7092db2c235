// The objects of later layers that a session keeps: one per type, made on first use,
// released last made first at logout and when the session goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/session/recording_session.h"
#include "client/session/session.h"

using namespace velmoran;

namespace {

std::vector<std::string> g_released;

template <int N>
class TKept : public TSessionExtension {
public:
  ~TKept() override { g_released.push_back("kept" + std::to_string(N)); }
  int value = 0;
};

TEST(SessionExtension, OnePerTypeReleasedLastMadeFirst) {
  RefPtr<test::TRecordingSession> op = New<test::TRecordingSession>();
  auto session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  g_released.clear();
  session->Extension<TKept<1>>().value = 7;
  session->Extension<TKept<2>>();
  EXPECT_EQ(session->Extension<TKept<1>>().value, 7) << "the same object";
  EXPECT_NE(static_cast<void*>(&session->Extension<TKept<1>>()), static_cast<void*>(&session->Extension<TKept<2>>()));

  session->Logout();
  EXPECT_EQ(g_released, (std::vector<std::string>{"kept2", "kept1"}));
  EXPECT_EQ(session->Extension<TKept<1>>().value, 0) << "made again after logout";

  g_released.clear();
  session.reset();
  EXPECT_EQ(g_released, (std::vector<std::string>{"kept1"}));
}

}  // namespace
